// The three record heads of a UNI file as the replay routine's view takes them: the bytes
// are the module library's Module, Instrument and SampleInfo heads, little-endian and packed.
#pragma once

#include <cstdint>

#include "player/song_view.h"

inline constexpr uint16_t MODULE_HEAD_BYTES = 300;
inline constexpr uint16_t INSTRUMENT_HEAD_BYTES = 209;
inline constexpr uint16_t SAMPLE_HEAD_BYTES = 19;

// The counts, speed, tempo, panning and flags into the view, the order list into `positions`.
void module_head_decode(const uint8_t* head, SongView& view, uint8_t* positions);
// Sample count, note map, both envelopes and the fadeout; no samples yet.
[[nodiscard]] SongInstrument instrument_head_decode(const uint8_t* head);
// A sample without a driver handle.
[[nodiscard]] SongSample sample_head_decode(const uint8_t* head);
