// One expectation of a tick: a channel's volume, frequency, panning or note.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "song_run.h"

enum class Field { volume, hz, panning, note };

// The value is a double for every field, so volumes, pannings and notes, being small whole
// numbers, still compare exactly.
struct Expect {
    uint32_t tick;
    Field field;
    double value;
};

inline void check_ticks(const SongRun& run, const std::vector<Expect>& expects,
                        uint8_t channel = 0) {
    for (const Expect& e : expects) {
        // A failed assertion leaves only this function, before the tick is read out of range; the
        // calling test goes on.
        ASSERT_LT(e.tick, run.ticks.size());
        const TickRecord& tick = run.ticks[e.tick];
        switch (e.field) {
            case Field::volume:
                EXPECT_EQ(tick.volume(channel), e.value) << "tick " << e.tick;
                break;
            case Field::hz:
                EXPECT_NEAR(tick.hz(channel), e.value, 0.0015) << "tick " << e.tick;
                break;
            case Field::panning:
                EXPECT_EQ(tick.channels[channel].out_panning, e.value) << "tick " << e.tick;
                break;
            case Field::note:
                EXPECT_EQ(tick.channels[channel].note, e.value) << "tick " << e.tick;
                break;
        }
    }
}

// The frequency of a Protracker period.
inline double pal_hz(double period) {
    // Cuts to whole millihertz: period 428 gives 8287137.85, so 8287.137 Hz. The period must not
    // be 0; 1 still fits 32 bits.
    return static_cast<uint32_t>(3546895000.0 / period) / 1000.0;
}
