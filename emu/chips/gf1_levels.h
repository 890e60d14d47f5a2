// The GF1's two level controls. Volume is a 12-bit logarithmic value, 4 bits of exponent and
// 8 of mantissa: gain = (1 + m/256) * 2^(e - 16), so 4095 is about 0 dB and a step is on average
// 0.0235 dB. Pan has 16 positions, 0 full left, 7 centre, 15 full right; we use a
// constant-power law over them (the real pan law is not documented).
#pragma once

#include <array>
#include <cstdint>

namespace emu {

// Gains are Q20 fixed point (1.0 = 1 << 20).
inline constexpr int GF1_GAIN_BITS = 20;
// Pan factors are Q15 (1.0 = 1 << 15).
inline constexpr int GF1_PAN_BITS = 15;

// Volume 0 is silence, as emulators of the card treat it: the formula's -96 dB would
// otherwise leave every parked voice adding a trace of DC.
[[nodiscard]] constexpr int32_t gf1_volume_gain(uint16_t volume12) {
    if (volume12 == 0) return 0;
    int32_t exponent = (volume12 >> 8) & 0x0F;
    int32_t mantissa = volume12 & 0xFF;
    // (256 + m) * 2^e / 2^24, expressed in Q20.
    return ((256 + mantissa) << exponent) >> 4;
}

struct PanFactors {
    int32_t left;
    int32_t right;
};

// Left and right factors of pan positions 0 to 15: 0 is (1, 0), 7 is (0.707, 0.707), 15 is
// (0, 1). Positions left of centre are spread over 7 steps, those right of it over 8.
[[nodiscard]] const std::array<PanFactors, 16>& gf1_pan_table();

}  // namespace emu
