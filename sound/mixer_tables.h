// The volume tables (33 KiB) and the 8-bit output table live in conventional memory blocks
// of their own: near data is 64 KiB on DOS, and a player needs it for the song and its state.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr uint8_t MIXER_MAX_VOLUME = 64;
constexpr uint16_t OUTPUT8_TABLE_SIZE = 16384;
constexpr uint16_t OUTPUT8_BIAS = 8192;

constexpr uint16_t VOLUME_TABLE_BYTES = 256 * 2;

// The block of the 65 volume tables, one per volume 0..64, each 256 signed words indexed by
// the sample byte taken unsigned.
[[nodiscard]] uint16_t volume_tables_segment();
// Offset of the table for one volume in that block.
[[nodiscard]] uint16_t volume_table(uint8_t volume);
// 16384 unsigned output bytes indexed by the biased 8-bit-mode sum.
[[nodiscard]] FarPtr output8_table();
