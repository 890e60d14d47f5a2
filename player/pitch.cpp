/*
 * Converts notes to periods and periods to frequencies in integer arithmetic, on whichever scale
 * the caller names. note_period clamps the note and hands it to its scale's formula;
 * period_frequency_mhz divides a clock by the period or, for linear periods, reads a table built
 * at compile time. XM's Amiga periods join the two halves, being worked out from the linear
 * frequency of the same note. No state is kept between calls, so their order does not matter.
 */
#include "player/pitch.h"

namespace {

// ProTracker's periods for its three octaves, one row per finetune 0..7, -8..-1.
constexpr uint16_t PROTRACKER_PERIODS[16][36] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
     302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
    {850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318,
     300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},
    {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316,
     298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},
    {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314,
     296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},
    {832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312,
     294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},
    {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309,
     292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},
    {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307,
     290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},
    {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305,
     288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},
    {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339,
     320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},
    {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337,
     318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},
    {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335,
     316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},
    {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332,
     314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},
    {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330,
     312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},
    {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328,
     309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},
    {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325,
     307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},
    {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323,
     305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},
};
constexpr int16_t PROTRACKER_FIRST_NOTE = 36;  // the loaders' note for period 856

// The rates the loaders give each Protracker finetune.
constexpr uint16_t FINETUNE_RATE[16] = {8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757,
                                        7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280};

// Scream Tracker 3's periods of the lowest octave at 8363 Hz, sixteen times a Protracker
// period; each octave up halves them.
constexpr uint16_t SCREAM_PERIODS[12] = {1712, 1616, 1524, 1440, 1356, 1280,
                                         1208, 1140, 1076, 1016, 960,  907};
constexpr uint32_t MIDDLE_C_RATE = 8363;

constexpr uint32_t PROTRACKER_CLOCK = 3546895;
constexpr uint32_t PC_CLOCK = 8363u * 428u;
constexpr uint32_t SCREAM_CLOCK = 14317056u * 16u;  // periods in sixteenths
constexpr uint32_t XM_AMIGA_CLOCK = 8363u * 1712u;

// XM linear periods: 768 to the octave; within an octave the frequency in millihertz of
// the top octave (period 0 is 8363 Hz * 2^6), built at compile time in integers.
constexpr int32_t LINEAR_OCTAVE = 768;
constexpr uint32_t LINEAR_TOP_MHZ = 535232000;  // 8363 Hz * 64, in mHz
constexpr uint64_t LINEAR_STEP = 4291092685u;   // 2^(-1/768) * 2^32

// The struct wraps the array so that a constexpr function can return it by value.
struct LinearTable {
    uint32_t mhz[LINEAR_OCTAVE];
};

constexpr LinearTable make_linear_table() {
    LinearTable table{};
    uint64_t ratio = uint64_t{1} << 32;  // 2^(-i/768) * 2^32
    for (int32_t i = 0; i < LINEAR_OCTAVE; ++i) {
        // Stored before the ratio moves on, so entry 0 is exactly the top frequency. Adding 2^31
        // before the shift rounds to nearest, and both products stay within 64 bits because the
        // ratio starts at 2^32 and falls from there.
        table.mhz[i] = static_cast<uint32_t>((ratio * LINEAR_TOP_MHZ + (uint64_t{1} << 31)) >> 32);
        ratio = (ratio * LINEAR_STEP + (uint64_t{1} << 31)) >> 32;
    }
    return table;
}
constexpr LinearTable LINEAR_TABLE = make_linear_table();
static_assert(LINEAR_TABLE.mhz[0] == LINEAR_TOP_MHZ);

// The formulas rely on this range: a negative note would give scream_period a negative table
// index, and 119 keeps its octave shift at 9 or less.
int16_t clamp_note(int16_t note) {
    if (note < 0) return 0;
    if (note > 119) return 119;
    return note;
}

// clock / period in millihertz without a 64-bit division: the remainder stays below the
// period, which the limits keep small enough for remainder * 1000 to fit.
uint32_t clock_mhz(uint32_t clock, uint32_t period) {
    // At this cap the remainder is at most 3999999, and a thousand times that still fits in 32
    // bits. For clock 3546895 and period 856 the quotient is 4143 and the remainder 487, giving
    // 4143000 + 568 mHz.
    if (period > 4000000u) period = 4000000u;
    return clock / period * 1000u + clock % period * 1000u / period;
}

// Folds the note into the table's three octaves and shifts the period for the octaves left over.
// Note 30 becomes index 6 one octave down, 604 << 1 = 1208; note 72 becomes index 24 one octave
// up, 214 >> 1 = 107.
int32_t protracker_period(int16_t note, int16_t finetune, uint16_t c2spd) {
    const int16_t from_first = static_cast<int16_t>(note - PROTRACKER_FIRST_NOTE);
    int16_t octave = 0;
    int16_t index = from_first;
    while (index < 0) {
        index = static_cast<int16_t>(index + 12);
        --octave;
    }
    while (index >= 36) {
        index = static_cast<int16_t>(index - 12);
        ++octave;
    }
    // A negative finetune means the rate is not in the table, so the row of finetune 0 is taken
    // and scaled by the rate below.
    const uint16_t row = finetune >= 0 ? static_cast<uint16_t>(finetune & 15) : 0;
    int32_t period = PROTRACKER_PERIODS[row][index];
    // A higher rate needs a smaller period for the same note: at 16726 Hz, 428 becomes 214. A rate
    // of 0 leaves the period unscaled, which also avoids dividing by zero.
    if (finetune < 0 && c2spd != 0) period = period * static_cast<int32_t>(MIDDLE_C_RATE) / c2spd;
    return octave < 0 ? period << -octave : period >> octave;
}

// 8363 * 16 * table / (rate * 2^octave), in sixteenths and rounded once at the end.
int32_t scream_period(int16_t note, uint16_t c2spd) {
    // The shift by 8 is the formula's 16 times another 16 for sixteenths. The largest numerator,
    // 8363 * (1712 << 8) = 3665268736, still fits in 32 bits with the rounding term added.
    const uint32_t numerator = MIDDLE_C_RATE * (uint32_t{SCREAM_PERIODS[note % 12]} << 8);
    // A rate of 0 counts as 8363 Hz. Note 48 at that rate gives 1712 * 256 / 16 = 27392, which is
    // 1712 in sixteenths.
    const uint32_t denominator = uint32_t{c2spd != 0 ? c2spd : MIDDLE_C_RATE} << (note / 12);
    return static_cast<int32_t>((numerator + denominator / 2) / denominator);
}

int32_t linear_period(int16_t note, int16_t finetune) {
    // A semitone is 64 units and 128 finetune steps, hence the halving. Note 48 without finetune
    // gives 4608; note 119 at finetune 127 gives 1, so the period stays positive over the whole
    // range.
    return 7680 - note * 64 - finetune / 2;
}

uint32_t linear_mhz(int32_t period) {
    // A negative period would index before the table, so it gets the top frequency.
    if (period < 0) period = 0;
    const int32_t octave = period / LINEAR_OCTAVE;
    // Shifting a 32-bit value by 32 or more is undefined, so periods from 24576 up give 0.
    if (octave >= 32) return 0;
    // Each octave down halves the table's frequency: period 4608 is octave 6, entry 0, and
    // 535232000 >> 6 = 8363000 mHz.
    return LINEAR_TABLE.mhz[period % LINEAR_OCTAVE] >> octave;
}

}  // namespace

// The index found is also the row of PROTRACKER_PERIODS, and -1 is the value that makes
// protracker_period scale by the rate instead.
int8_t finetune_of_rate(uint16_t c2spd) {
    for (int8_t i = 0; i < 16; ++i) {
        if (FINETUNE_RATE[i] == c2spd) return i;
    }
    return -1;
}

int32_t note_period(PitchScale scale, int16_t note, int16_t tuning, uint16_t c2spd) {
    note = clamp_note(note);
    switch (scale) {
        case SCALE_PROTRACKER:
        case SCALE_PC_PERIODS:
            return protracker_period(note, tuning, c2spd);
        case SCALE_SCREAM:
            return scream_period(note, c2spd);
        case SCALE_XM_LINEAR:
            return linear_period(note, tuning);
        case SCALE_XM_AMIGA: {
            // The Amiga table follows the same curve as the linear one; only slides differ.
            // Rounded: high notes have periods of a few dozen units.
            const uint32_t quarter_mhz = linear_mhz(linear_period(note, tuning)) / 4;
            // Guards the division below.
            if (quarter_mhz == 0) return 0;
            // Both sides are divided by 4 because the clock times 1000 would not fit in 32 bits,
            // while times 250 does. For note 48, 3579364000 / 2090750 = 1712.
            return static_cast<int32_t>((XM_AMIGA_CLOCK * 250u + quarter_mhz / 2) / quarter_mhz);
        }
    }
    return 0;
}

uint32_t period_frequency_mhz(PitchScale scale, int32_t period) {
    // Besides giving silence for a cut channel, this keeps zero out of the divisions in clock_mhz.
    if (period <= 0) return 0;
    const auto p = static_cast<uint32_t>(period);
    switch (scale) {
        case SCALE_PROTRACKER:
            return clock_mhz(PROTRACKER_CLOCK, p);
        case SCALE_PC_PERIODS:
            return clock_mhz(PC_CLOCK, p);
        case SCALE_SCREAM:
            return clock_mhz(SCREAM_CLOCK, p);
        case SCALE_XM_LINEAR:
            return linear_mhz(period);
        case SCALE_XM_AMIGA:
            return clock_mhz(XM_AMIGA_CLOCK, p);
    }
    return 0;
}

PeriodLimits period_limits(PitchScale scale) {
    switch (scale) {
        case SCALE_PROTRACKER:
            // The first and last periods of the finetune 0 row, notes 36 to 71; other rows reach
            // slightly past both ends.
            return {113, 856};
        case SCALE_PC_PERIODS:
            return {1, 8000};  // Fast Tracker 2's Amiga limits
        case SCALE_SCREAM:
            // In sixteenths, like the periods scream_period returns.
            return {0, 32767 * 16};  // period 0 cuts the channel
        case SCALE_XM_LINEAR:
            return {1, 7680};
        case SCALE_XM_AMIGA:
            return {1, 32000};
    }
    return {1, 32767};
}
