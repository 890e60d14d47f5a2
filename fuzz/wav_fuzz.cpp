// The WAV loader on any bytes, with the mixer's sample store behind it (the one the Sound
// Blaster driver uses): whatever the header claims, nothing is read or written outside a
// buffer, and after wav_free, or after a refusal, no sample slot stays taken.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "emu/core/machine.h"
#include "modlib/error_texts.h"
#include "platform/host/backend.h"
#include "platform/host/recording_backend.h"
#include "sound/driver.h"
#include "sound/ems.h"
#include "sound/mixer.h"
#include "sound/mixer_slots.h"
#include "wavdemo/wav_loader.h"

namespace {

constexpr const char* INPUT_NAME = "input.wav";
constexpr int16_t INPUT_HANDLE = 5;

// The machine behind the seam, except that the one file there is the fuzzer's input, held in
// memory (no port access happens here, so nothing is recorded).
class InputFileMachine : public RecordingBackend {
  public:
    explicit InputFileMachine(PlatformBackend& machine) : RecordingBackend(machine) {}

    void set_input(const uint8_t* data, size_t size) {
        data_ = data;
        size_ = size;
        position_ = 0;
    }

    int16_t file_open(const char* name) override {
        return std::strcmp(name, INPUT_NAME) == 0 ? INPUT_HANDLE : -1;
    }
    int32_t file_read(int16_t file, void* buffer, uint16_t count) override {
        if (file != INPUT_HANDLE) return -1;
        const size_t rest = position_ < size_ ? size_ - position_ : 0;
        const size_t got = count < rest ? count : rest;
        if (got > 0) std::memcpy(buffer, data_ + position_, got);
        position_ += got;
        return static_cast<int32_t>(got);
    }
    int32_t file_seek(int16_t file, int32_t offset, SeekFrom from) override {
        if (file != INPUT_HANDLE) return -1;
        int64_t base = from == SeekFrom::start     ? 0
                       : from == SeekFrom::current ? static_cast<int64_t>(position_)
                                                   : static_cast<int64_t>(size_);
        int64_t target = base + offset;
        if (target < 0 || target > INT32_MAX) return -1;
        position_ = static_cast<size_t>(target);
        return static_cast<int32_t>(target);
    }
    int32_t file_tell(int16_t file) override {
        return file == INPUT_HANDLE ? static_cast<int32_t>(position_) : -1;
    }
    void file_close(int16_t) override {}

  private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
};

int16_t found() {
    return 1;
}
void nothing() {}

SoundDriver mixer_store = {nullptr,
                           "mixer store",
                           "the software mixer's sample slots",
                           found,
                           mixer_sample_load,
                           mixer_sample_unload,
                           found,
                           nothing,
                           nothing,
                           nothing,
                           nothing};

emu::MachineConfig quiet_machine() {
    emu::MachineConfig config = emu::test_config();  // 64 EMS pages: 1 MiB
    config.console = [](std::string_view) {};
    return config;
}

InputFileMachine& machine() {
    static emu::Machine pc(quiet_machine());
    static InputFileMachine input(pc);
    static const bool ready = [] {
        platform_install(&input);
        (void)ems_init();
        current_driver = &mixer_store;
        return true;
    }();
    (void)ready;
    return input;
}

void expect_no_slot_taken() {
    for (int16_t handle = 0; handle < MIXER_SLOT_COUNT; ++handle) {
        if (slot_of(handle) != nullptr) {
            std::fprintf(stderr, "sample slot %d left taken\n", handle);
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    machine().set_input(data, size);
    last_error = nullptr;
    SampleInfo* sample = wav_load(INPUT_NAME);
    if (sample == nullptr && last_error == nullptr) {
        std::fprintf(stderr, "a refused file left no text\n");
        std::abort();
    }
    wav_free(sample);
    expect_no_slot_taken();
    return 0;
}
