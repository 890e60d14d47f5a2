// Vibrato and tremolo waveforms: a position 0..63 gives a value -255..255.
#pragma once

#include <cstdint>

enum Waveform : uint8_t { WAVE_SINE, WAVE_RAMP_DOWN, WAVE_SQUARE, WAVE_RANDOM };

[[nodiscard]] int16_t waveform_value(uint8_t wave, uint8_t position);
// The same shapes at four times the resolution (XM's auto-vibrato): position 0..255.
[[nodiscard]] int16_t fine_waveform_value(uint8_t wave, uint8_t position);
