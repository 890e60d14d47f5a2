// A virtual PC behind the seam for the sound half's tests, with the console captured and the
// sound core's global state put back to its start between tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emu/core/machine.h"
#include "helpers/test_files.h"
#include "platform/host/backend.h"
#include "platform/host/recording_backend.h"
#include "sound/driver.h"
#include "sound/ems.h"
#include "sound/mixer.h"
#include "sound/voice.h"

// Forgets what one test left in the sound core's globals (sample slots, tables, EMS state,
// voices, settings), which would otherwise name memory of a machine that is gone.
inline void reset_sound_core() {
    for (int16_t handle = 0; handle < MIXER_SLOT_COUNT; ++handle) mixer_sample_unload(handle);
    mixer_exit();
    ems_reset();
    for (Voice& voice : voices) voice = Voice{};
    mixing_rate = 44100;
    mode_flags = 0;
    voice_count = 0;
    device_number = 0;
    driver_registry_clear();
}

[[nodiscard]] inline emu::MachineConfig without_ems(emu::MachineConfig config) {
    config.ems_pages = 0;
    return config;
}

class SoundMachine {
  public:
    explicit SoundMachine(emu::MachineConfig config = emu::test_config())
        : machine_(capturing(config, console_)), recorder_(machine_), installed_(recorder_) {}
    SoundMachine(const SoundMachine&) = delete;
    SoundMachine& operator=(const SoundMachine&) = delete;
    ~SoundMachine() { reset_sound_core(); }

    [[nodiscard]] emu::Machine& machine() { return machine_; }
    [[nodiscard]] RecordingBackend& recorder() { return recorder_; }
    [[nodiscard]] std::string& console() { return console_; }

    // A file of these bytes, opened through the seam.
    [[nodiscard]] int16_t open_file(const std::vector<uint8_t>& bytes) {
        std::string path = files_.write("f" + std::to_string(next_file_++), bytes).string();
        return file_open(path.c_str());
    }

    // The bytes at segment:offset, as the program sees them.
    [[nodiscard]] std::vector<uint8_t> bytes_at(FarPtr at, size_t count) {
        const uint8_t* first = machine_.memory() + far_linear(at);
        return std::vector<uint8_t>(first, first + count);
    }

  private:
    static emu::MachineConfig capturing(emu::MachineConfig config, std::string& console) {
        config.console = [&console](std::string_view text) { console.append(text); };
        return config;
    }

    std::string console_;
    TempDir files_;
    int next_file_ = 0;
    emu::Machine machine_;
    RecordingBackend recorder_;
    PlatformInstall installed_;
};
