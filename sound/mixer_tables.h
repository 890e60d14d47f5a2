// The volume tables, read once per voice and frame, stay in near data; the 8-bit output
// table, read once per output byte, lives in a conventional memory block of its own.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr uint8_t MIXER_MAX_VOLUME = 64;
constexpr uint16_t OUTPUT8_TABLE_SIZE = 16384;
constexpr uint16_t OUTPUT8_BIAS = 8192;

// Table for one volume 0..64: 256 signed words indexed by the sample byte taken unsigned.
[[nodiscard]] const int16_t* volume_table(uint8_t volume);
// 16384 unsigned output bytes indexed by the biased 8-bit-mode sum.
[[nodiscard]] FarPtr output8_table();
