#include "tuneplay/song_file.h"

#include "modlib/error_texts.h"
#include "modlib/program_frame.h"
#include "modlib/sample_info.h"
#include "platform/platform.h"
#include "sound/driver.h"

namespace {

// The machine's handle on the file being loaded, which the driver reads the samples from.
int16_t loading_file = -1;

// The pipeline's file stands at the sample's data; the driver reads it from the machine's
// handle at the same place, and the pipeline's file moves past it as a store must leave it.
int16_t sample_to_driver(std::FILE* file, uint32_t length, uint32_t loop_start, uint32_t loop_end,
                         uint16_t flags) {
    const long at = std::ftell(file);
    if (at < 0 || file_seek(loading_file, static_cast<int32_t>(at), SeekFrom::start) < 0) {
        set_error(ERROR_LOADING_SAMPLEINFO);
        return -1;
    }
    const int16_t handle = driver_sample_load(loading_file, length, loop_start, loop_end, flags);
    const long bytes = static_cast<long>(length) * ((flags & SAMPLE_16BIT) != 0 ? 2 : 1);
    std::fseek(file, at + bytes, SEEK_SET);
    return handle;
}

void sample_from_driver(int16_t handle) {
    driver_sample_unload(handle);
}

}  // namespace

void bind_driver_store() {
    sample_store_bind(SampleStore{sample_to_driver, sample_from_driver});
}

SongFile::SongFile(const std::string& path) {
    const InputFile input = open_input(path.c_str());
    loading_file = input != nullptr ? file_open(path.c_str()) : int16_t{-1};
    if (loading_file < 0) {
        error_ = TEXT_ERROR_OPENING_FILE;
        return;
    }
    module_ = load_module_from_file(input.get(), &hints_);
    file_close(loading_file);
    loading_file = -1;
    if (module_ == nullptr) {
        error_ = last_error != nullptr ? last_error : ERROR_TEXTS[ERROR_LOADING_HEADER];
        return;
    }
    view_ = std::make_unique<ModuleSongView>(*module_, hints_);
}

SongFile::~SongFile() {
    view_.reset();
    module_.reset();
}
