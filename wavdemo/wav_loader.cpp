#include "wavdemo/wav_loader.h"

#include <new>

#include "modlib/error_texts.h"
#include "platform/platform.h"
#include "sound/driver.h"

const char* const WAV_CANNOT_OPEN_TEXT = "Couldn't open wav file";
const char* const WAV_NOT_WAV_TEXT = "Not a WAV file";
const char* const WAV_NOT_MONO_TEXT = "Only mono WAV's are supported";
const char* const WAV_OUT_OF_MEMORY_TEXT = "Out of memory";

namespace {

// The fixed part of the file up to the end of the format chunk's standard fields.
constexpr uint16_t HEADER_BYTES = 36;
constexpr uint16_t RIFF_AT = 0;
constexpr uint16_t WAVE_AT = 8;
constexpr uint16_t FMT_AT = 12;
constexpr uint16_t FORMAT_SIZE_AT = 16;  // u32: bytes of the format chunk
constexpr uint16_t CHANNELS_AT = 22;     // u16: 0 or 1 accepted
constexpr uint16_t BLOCK_ALIGN_AT = 32;  // u16: 2 means 16-bit samples
constexpr uint32_t STANDARD_FORMAT_BYTES = 16;
constexpr uint16_t TAG_BYTES = 4;
constexpr uint16_t SIZE_BYTES = 4;

constexpr uint16_t EFFECT_C2SPD = 8192;
constexpr uint8_t EFFECT_VOLUME = 64;
constexpr uint16_t FLAGS_16BIT = SAMPLE_16BIT | SAMPLE_SIGNED;

struct WavHeader {
    uint32_t format_bytes;
    uint16_t channels;
    uint16_t block_align;
};

uint16_t le16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t le32(const uint8_t* bytes) {
    return static_cast<uint32_t>(le16(bytes)) | static_cast<uint32_t>(le16(bytes + 2)) << 16;
}

bool tag_is(const uint8_t* bytes, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        if (bytes[i] != static_cast<uint8_t>(tag[i])) return false;
    }
    return true;
}

bool read_exactly(int16_t file, uint8_t* buffer, uint16_t count) {
    return file_read(file, buffer, count) == count;
}

// A short file counts as a header that does not match.
bool read_header(int16_t file, WavHeader& header) {
    uint8_t bytes[HEADER_BYTES];
    if (!read_exactly(file, bytes, HEADER_BYTES)) return false;
    if (!tag_is(bytes + RIFF_AT, "RIFF") || !tag_is(bytes + WAVE_AT, "WAVE") ||
        !tag_is(bytes + FMT_AT, "fmt ")) {
        return false;
    }
    header.format_bytes = le32(bytes + FORMAT_SIZE_AT);
    header.channels = le16(bytes + CHANNELS_AT);
    header.block_align = le16(bytes + BLOCK_ALIGN_AT);
    return true;
}

// Steps over what the format chunk holds beyond the standard fields. The difference is
// taken as a signed offset, as DOS seeks take it; a seek that fails leaves nothing to read.
bool skip_format_rest(int16_t file, uint32_t format_bytes) {
    int32_t rest = static_cast<int32_t>(format_bytes - STANDARD_FORMAT_BYTES);
    return file_seek(file, rest, SeekFrom::current) >= 0;
}

// The data chunk must follow at once.
bool read_data_tag(int16_t file) {
    uint8_t tag[TAG_BYTES];
    return read_exactly(file, tag, TAG_BYTES) && tag_is(tag, "data");
}

// The data chunk's size in bytes. A file that ends inside it has no size to take, so it is
// refused like any other chunk.
bool read_data_size(int16_t file, uint32_t& data_bytes) {
    uint8_t size[SIZE_BYTES];
    if (!read_exactly(file, size, SIZE_BYTES)) return false;
    data_bytes = le32(size);
    return true;
}

SampleInfo* fail(const char* text) {
    last_error = text;
    return nullptr;
}

}  // namespace

SampleInfo* wav_load(const char* name) {
    int16_t file = file_open(name);
    if (file < 0) return fail(WAV_CANNOT_OPEN_TEXT);
    SampleInfo* sample = wav_load_file(file);
    file_close(file);
    return sample;
}

SampleInfo* wav_load_file(int16_t file) {
    WavHeader header{};
    uint32_t data_bytes = 0;
    if (!read_header(file, header) || !skip_format_rest(file, header.format_bytes) ||
        !read_data_tag(file)) {
        return fail(WAV_NOT_WAV_TEXT);
    }
    // The channel count is judged before the data chunk's size is read.
    if (header.channels > 1) return fail(WAV_NOT_MONO_TEXT);
    if (!read_data_size(file, data_bytes)) return fail(WAV_NOT_WAV_TEXT);

    SampleInfo* sample = new (std::nothrow) SampleInfo{};
    if (sample == nullptr) return fail(WAV_OUT_OF_MEMORY_TEXT);
    sample->c2spd = EFFECT_C2SPD;
    sample->volume = EFFECT_VOLUME;
    sample->length = data_bytes;
    if (header.block_align == 2) {
        sample->flags = FLAGS_16BIT;
        sample->length = data_bytes / 2;
    }
    // The sample data starts right after the data chunk's size, where the file now stands;
    // the driver reads it from there (silence past the end of a short file).
    sample->handle = driver_sample_load(file, sample->length, 0, sample->length, sample->flags);
    if (sample->handle < 0) {
        delete sample;
        return nullptr;
    }
    return sample;
}

void wav_free(SampleInfo* sample) {
    if (sample == nullptr) return;
    driver_sample_unload(sample->handle);
    delete sample;
}
