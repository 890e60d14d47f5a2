#include "drivers/sb_rate.h"

namespace {

constexpr uint32_t DSP_CLOCK = 1000000;
// The fastest constants: normal-speed transfers of the first cards, high-speed ones later.
constexpr uint8_t LIMIT_NORMAL_SPEED = 210;
constexpr uint8_t LIMIT_HIGH_SPEED = 233;

// Rates below 1000000 / 256 (3906 Hz, counting both channels) have no constant; they get the
// slowest one, 0, rather than a constant that wraps round to a fast rate.
uint8_t time_constant_for(uint32_t samples_per_second) {
    if (samples_per_second == 0) return 0;
    uint32_t divisor = DSP_CLOCK / samples_per_second;
    return divisor > 256 ? 0 : static_cast<uint8_t>(256 - divisor);
}

}  // namespace

SbRate sb_fit_rate(uint16_t version, uint16_t rate, bool stereo) {
    uint32_t samples = stereo ? uint32_t{rate} * 2 : rate;
    uint8_t constant = time_constant_for(samples);
    uint8_t limit = version < SB_VERSION_2_01 ? LIMIT_NORMAL_SPEED : LIMIT_HIGH_SPEED;
    if (constant > limit) constant = limit;
    uint32_t fitted = DSP_CLOCK / (256u - constant);
    if (stereo) fitted >>= 1;
    return SbRate{constant, static_cast<uint16_t>(fitted)};
}
