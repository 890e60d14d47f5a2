// Pitch: notes to periods and periods to frequencies, for each tracker's scale. Periods are
// in the scale's own units (Protracker periods, Scream Tracker 3's four-times-finer ones,
// XM's linear 1/64 semitones or its four-times-finer Amiga periods); a larger period is
// always a lower pitch, so slides and vibrato work the same way on all of them.
#pragma once

#include <cstdint>

enum PitchScale : uint8_t {
    SCALE_PROTRACKER,  // 3546895 / period, the ProTracker table of the sample's finetune
    SCALE_PC_PERIODS,  // the same periods at the PC trackers' 8363 Hz for period 428
    SCALE_SCREAM,      // 14317056 / period, Scream Tracker 3's periods of the sample's rate
    SCALE_XM_LINEAR,   // 8363 * 2^((4608 - period) / 768)
    SCALE_XM_AMIGA,    // 8363 * 1712 / period
};

// Whether the scale counts in Protracker's periods, at either clock.
[[nodiscard]] constexpr bool protracker_periods(PitchScale scale) {
    return scale == SCALE_PROTRACKER || scale == SCALE_PC_PERIODS;
}

// The Protracker finetune (0..15, 8..15 standing for -8..-1) whose rate this is, or -1 when
// the rate is not one of the sixteen.
[[nodiscard]] int8_t finetune_of_rate(uint16_t c2spd);

// The period of a note (0 = C in the lowest octave; 48 is middle C) on a scale. `tuning` is
// the Protracker finetune index on Protracker periods (-1: use `c2spd` instead), the XM
// finetune -128..127 on the XM scales, unused on SCALE_SCREAM. Notes outside 0..119 are
// clamped.
[[nodiscard]] int32_t note_period(PitchScale scale, int16_t note, int16_t tuning, uint16_t c2spd);

// The frequency of a period in millihertz; 0 for a period of 0 or less.
[[nodiscard]] uint32_t period_frequency_mhz(PitchScale scale, int32_t period);

// Steps of the routine's period per unit of the tracker's own: Scream Tracker 3's integer
// periods are too coarse for high notes at low rates, so they are kept in sixteenths.
[[nodiscard]] constexpr int32_t period_fine_steps(PitchScale scale) {
    return scale == SCALE_SCREAM ? 16 : 1;
}

// The lowest and highest period a scale's tracker lets slides reach (Scream Tracker 3 keeps
// the voice within a narrower range, see the output).
struct PeriodLimits {
    int32_t low;
    int32_t high;
};
[[nodiscard]] PeriodLimits period_limits(PitchScale scale);
