// The mixer's inner loop, written once for every output format: per output frame one sample
// byte, one table look-up per channel and one 32-bit fixed-point step.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Output formats as the inner loop and the chunk stages see them.
template <bool Wide, uint8_t Channels>
struct OutputFormat {
    static constexpr bool wide = Wide;             // 16-bit signed output; else 8-bit unsigned
    static constexpr uint8_t channels = Channels;  // 1 mono, 2 stereo (left, then right)
};

using Mono8 = OutputFormat<false, 1>;
using Stereo8 = OutputFormat<false, 2>;
using Mono16 = OutputFormat<true, 1>;
using Stereo16 = OutputFormat<true, 2>;

[[nodiscard]] inline uint16_t table_entry(FarPtr table, uint8_t byte) {
    return far_read16(FarPtr{table.segment, static_cast<uint16_t>(byte * 2)});
}

// Adds `frames` frames of one voice into `mix` (Channels words per frame, wrapping at 16
// bits). `source` is the byte at the voice's integer position and `step` starts at its
// fraction; the caller bounds `frames` so that every byte read lies inside the source's
// window. Returns the step after the last frame, modulo 2^32.
template <typename Format>
[[nodiscard]] inline uint32_t mix_run(uint16_t* mix, uint32_t frames, FarPtr source, uint32_t step,
                                      uint32_t increment, FarPtr left, FarPtr right) {
    for (uint32_t i = 0; i < frames; ++i) {
        uint8_t byte =
            far_read8(FarPtr{source.segment, static_cast<uint16_t>(source.offset + (step >> 16))});
        mix[0] = static_cast<uint16_t>(mix[0] + table_entry(left, byte));
        if constexpr (Format::channels == 2) {
            mix[1] = static_cast<uint16_t>(mix[1] + table_entry(right, byte));
        }
        mix += Format::channels;
        step += increment;
    }
    return step;
}
