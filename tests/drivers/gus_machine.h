// A virtual PC with a Gravis Ultrasound for the driver's tests: every port access recorded,
// the console and the card's sound output captured, and the driver's and the sound core's
// global state put back to its start between tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "drivers/gus.h"
#include "drivers/gus_gf1.h"
#include "emu/chips/gf1_card.h"
#include "emu/core/machine.h"
#include "helpers/test_files.h"
#include "platform/host/backend.h"
#include "platform/host/recording_backend.h"
#include "sound/driver.h"
#include "sound/voice.h"

// Keeps every frame the machine's audio output writes.
class CaptureSink : public emu::AudioSink {
  public:
    void write(const int16_t* frames, size_t count) override {
        samples.insert(samples.end(), frames, frames + 2 * count);
    }
    [[nodiscard]] size_t frames() const { return samples.size() / 2; }
    // One channel (0 left, 1 right) of frames first .. first + count - 1.
    [[nodiscard]] std::vector<double> channel(int side, size_t first, size_t count) const {
        std::vector<double> values;
        for (size_t i = first; i < first + count && i < frames(); ++i)
            values.push_back(samples[2 * i + static_cast<size_t>(side)]);
        return values;
    }

    std::vector<int16_t> samples;  // interleaved left, right
};

inline void reset_gus_globals() {
    gus_state() = GusState{};
    for (Voice& voice : voices) voice = Voice{};
    mixing_rate = 44100;
    mode_flags = 0;
    voice_count = 0;
    device_number = 0;
    driver_registry_clear();
}

struct GusSetup {
    std::optional<std::string> ultrasnd = "220,1,1,11,7";  // none: the variable is not set
    uint16_t base = 0x220;
    uint32_t memory_kib = 1024;
    bool card = true;
};

class GusMachine {
  public:
    explicit GusMachine(const GusSetup& setup = GusSetup{})
        : machine_(config(setup, console_)), recorder_(machine_), installed_(recorder_) {
        reset_gus_globals();
        machine_.audio().set_sink(sink_);
        if (setup.card) {
            emu::CardConfig card_config = emu::default_card(emu::CardKind::gus);
            card_config.base = setup.base;
            auto card =
                std::make_unique<emu::Gf1Card>(card_config, machine_.board(), setup.memory_kib);
            card_ = card.get();
            machine_.attach_card(std::move(card));
        }
    }
    GusMachine(const GusMachine&) = delete;
    GusMachine& operator=(const GusMachine&) = delete;
    ~GusMachine() {
        machine_.audio().set_sink(null_sink_);
        reset_gus_globals();
    }

    [[nodiscard]] emu::Machine& machine() { return machine_; }
    [[nodiscard]] RecordingBackend& recorder() { return recorder_; }
    [[nodiscard]] std::string& console() { return console_; }
    [[nodiscard]] emu::Gf1& gf1() { return card_->gf1(); }
    [[nodiscard]] CaptureSink& sink() { return sink_; }

    // A file of these bytes, opened through the seam.
    [[nodiscard]] int16_t open_file(const std::vector<uint8_t>& bytes) {
        std::string path = files_.write("f" + std::to_string(next_file_++), bytes).string();
        return file_open(path.c_str());
    }

    // The card's memory as the GF1 holds it.
    [[nodiscard]] std::vector<uint8_t> card_bytes(uint32_t address, uint32_t count) {
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < count; ++i) bytes.push_back(gf1().memory().read(address + i));
        return bytes;
    }

    // Runs the machine for `ms` milliseconds of virtual time.
    void run_ms(int64_t ms) { machine_.run_for(emu::from_ms(ms)); }

  private:
    static emu::MachineConfig config(const GusSetup& setup, std::string& console) {
        emu::MachineConfig config = emu::test_config();
        if (setup.ultrasnd) config.environment["ULTRASND"] = *setup.ultrasnd;
        config.console = [&console](std::string_view text) { console.append(text); };
        return config;
    }

    CaptureSink sink_;
    emu::NullSink null_sink_;
    std::string console_;
    TempDir files_;
    int next_file_ = 0;
    emu::Machine machine_;
    RecordingBackend recorder_;
    PlatformInstall installed_;
    emu::Gf1Card* card_ = nullptr;
};

// Sample bytes: 8-bit signed values, or 16-bit signed little-endian ones.
[[nodiscard]] inline std::vector<uint8_t> bytes8(const std::vector<int>& values) {
    std::vector<uint8_t> bytes;
    for (int value : values) bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}
[[nodiscard]] inline std::vector<uint8_t> bytes16(const std::vector<int>& values) {
    std::vector<uint8_t> bytes;
    for (int value : values) {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    return bytes;
}

// `count` samples of a sine of `period` samples and amplitude `amplitude`.
[[nodiscard]] inline std::vector<int> sine(size_t count, double period, double amplitude) {
    std::vector<int> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(static_cast<int>(std::lround(
            amplitude * std::sin(2 * 3.14159265358979323846 * static_cast<double>(i) / period))));
    return values;
}
