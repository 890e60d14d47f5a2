// The frames a Sound Blaster's DAC played, captured for the tests of the card and of its
// driver. Header-only: the tests that use it link the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "emu/chips/sound_blaster.h"

// Every frame the DAC played, in its own format, with where each run of its clock began.
class DacCapture : public emu::SbStreamListener {
  public:
    void stream_started(const emu::SbFormat& format, emu::VirtualTime first_frame) override {
        formats.push_back(format);
        starts.push_back(first_frame);
        start_frames.push_back(frames());
    }
    void stream_frames(const uint8_t* data, size_t count) override {
        bytes.insert(bytes.end(), data, data + count * formats.back().frame_bytes());
    }
    void stream_stopped() override { ++stops; }

    [[nodiscard]] size_t frames() const {
        return formats.empty() ? 0 : bytes.size() / formats.back().frame_bytes();
    }

    std::vector<emu::SbFormat> formats;
    std::vector<emu::VirtualTime> starts;
    std::vector<size_t> start_frames;
    std::vector<uint8_t> bytes;
    int stops = 0;
};
