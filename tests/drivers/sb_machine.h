// A virtual PC with a Sound Blaster of one generation for the driver's tests: every port
// access recorded, the card's frames captured as the DAC played them, and the driver's and
// the sound core's global state put back to its start between tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drivers/sb.h"
#include "emu/chips/sound_blaster.h"
#include "emu/core/machine.h"
#include "helpers/dac_capture.h"
#include "helpers/test_files.h"
#include "platform/host/backend.h"
#include "platform/host/recording_backend.h"
#include "sound/driver.h"
#include "sound/sound_machine.h"
#include "sound/timer.h"

struct SbSetup {
    emu::CardKind kind = emu::CardKind::sb16;
    // The "BLASTER" text the program sees; none: the machine's own for the card.
    std::optional<std::string> blaster;
    uint8_t irq = 5;
    bool card = true;
    emu::TimeMode time = emu::TimeMode::deterministic;
    emu::SinkKind sink = emu::SinkKind::none;
    std::string wav_path;
    uint32_t audio_rate = 44100;  // the live device's
    uint32_t latency_ms = 50;     // the live device's cushion
};

inline void reset_sb_globals() {
    reset_sound_core();
    sb_reset();
    dma_buffer_size = 8192;
}

class SbMachine {
  public:
    explicit SbMachine(const SbSetup& setup = SbSetup{})
        : machine_(config(setup, console_)), recorder_(machine_), installed_(recorder_) {
        reset_sb_globals();
        if (!setup.card) return;
        emu::CardConfig card_config = emu::default_card(setup.kind);
        card_config.irq = setup.irq;
        auto card = std::make_unique<emu::SoundBlaster>(card_config, machine_.board());
        card_ = card.get();
        card_->add_listener(capture_);
        machine_.attach_card(std::move(card));
    }
    SbMachine(const SbMachine&) = delete;
    SbMachine& operator=(const SbMachine&) = delete;
    ~SbMachine() {
        if (timer_installed()) timer_exit();
        if (card_ != nullptr) card_->remove_listener(capture_);
        reset_sb_globals();
    }

    [[nodiscard]] emu::Machine& machine() { return machine_; }
    [[nodiscard]] RecordingBackend& recorder() { return recorder_; }
    [[nodiscard]] emu::SoundBlaster& card() { return *card_; }
    [[nodiscard]] DacCapture& capture() { return capture_; }
    [[nodiscard]] std::string& console() { return console_; }

    // A file of these bytes, opened through the seam.
    [[nodiscard]] int16_t open_file(const std::vector<uint8_t>& bytes) {
        std::string path = files_.write("f" + std::to_string(next_file_++), bytes).string();
        return file_open(path.c_str());
    }

    void run_ms(int64_t ms) { machine_.run_for(emu::from_ms(ms)); }

  private:
    static emu::MachineConfig config(const SbSetup& setup, std::string& console) {
        emu::MachineConfig config = emu::test_config();
        config.time = setup.time;
        config.sink = setup.sink;
        if (!setup.wav_path.empty()) config.wav_path = setup.wav_path;
        config.audio_rate = setup.audio_rate;
        config.latency_ms = setup.latency_ms;
        if (setup.blaster) config.environment["BLASTER"] = *setup.blaster;
        config.console = [&console](std::string_view text) { console.append(text); };
        return config;
    }

    DacCapture capture_;
    std::string console_;
    TempDir files_;
    int next_file_ = 0;
    emu::Machine machine_;
    RecordingBackend recorder_;
    PlatformInstall installed_;
    emu::SoundBlaster* card_ = nullptr;
};

// The accesses of one kind (writes or reads) among `accesses`, optionally of one port only.
[[nodiscard]] inline std::vector<PortAccess> outs(const std::vector<PortAccess>& accesses) {
    std::vector<PortAccess> selected;
    for (const PortAccess& access : accesses)
        if (access.kind == PortAccess::Kind::out) selected.push_back(access);
    return selected;
}

[[nodiscard]] inline PortAccess out(uint16_t port, uint16_t value) {
    return PortAccess{PortAccess::Kind::out, port, value};
}
