// Fitting the wanted output rate to what a Sound Blaster below the 16 can play: one time
// constant per transfer, 1000000 / (256 - constant) samples a second, stereo as two samples.
#pragma once

#include <cstdint>

struct SbRate {
    uint8_t time_constant;
    uint16_t rate;  // frames a second that the constant gives
};

// The DSP versions that decide what a card can do.
constexpr uint16_t SB_VERSION_2_00 = 0x200;
constexpr uint16_t SB_VERSION_2_01 = 0x201;
constexpr uint16_t SB_VERSION_PRO = 0x300;
constexpr uint16_t SB_VERSION_16 = 0x400;

[[nodiscard]] SbRate sb_fit_rate(uint16_t version, uint16_t rate, bool stereo);
