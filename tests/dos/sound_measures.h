// What both recording comparers measure: where sounds start, their pitch and loudness ratios.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wav_file.h"

// The samples at which the sound rises above `sound` (of full scale, on either channel)
// after at least `quiet_needed` samples below it; the recording's start counts as quiet.
std::vector<size_t> sound_starts(const Recording& r, float sound, size_t quiet_needed);
// The frequency from the rising zero crossings of `mono`, each placed between its two
// samples: crossings minus one periods between the first and the last; 0 when too few.
double pitch_of(const std::vector<float>& mono, uint32_t rate);
double decibels(double ratio);
