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

// Adds `frames` frames of one voice into `mix` (Channels words per frame, wrapping at 16
// bits). The sample byte of each frame is at offset step / 65536 of `segment`, so one run
// never leaves its 64 KiB addressing window; the caller bounds `frames` so that every byte
// read lies inside the voice's window. `left` and `right` are the volume tables' offsets in
// the block at `tables`. Returns the step after the last frame, modulo 2^32.
template <typename Format>
[[nodiscard]] inline uint32_t mix_run(uint16_t* mix, uint32_t frames, uint16_t segment,
                                      uint32_t step, uint32_t increment, uint16_t tables,
                                      uint16_t left, uint16_t right) {
    // The two segments are loaded once per run; unrolled 32 frames at a time (with a
    // remainder loop), as the loop overhead would otherwise rival the work on the 386.
    far_run_segments(segment, tables);
#pragma GCC unroll 32
    for (uint32_t i = 0; i < frames; ++i) {
        const uint16_t entry =
            static_cast<uint16_t>(far_run_read8(static_cast<uint16_t>(step >> 16)) * 2);
        mix[0] =
            static_cast<uint16_t>(mix[0] + far_run_read16(static_cast<uint16_t>(left + entry)));
        if constexpr (Format::channels == 2) {
            mix[1] = static_cast<uint16_t>(mix[1] +
                                           far_run_read16(static_cast<uint16_t>(right + entry)));
        }
        mix += Format::channels;
        step += increment;
    }
    return step;
}
