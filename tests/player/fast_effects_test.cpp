// Fast Tracker 2 semantics on one channel of a small XM, tick by tick (speed 6): the linear
// and Amiga tables, key off with envelopes and fadeout, panning, arpeggio and the
// instrument's auto-vibrato.
#include <gtest/gtest.h>

#include <cmath>

#include "expect.h"
#include "fixtures/xm_writer.h"

namespace {

using enum Field;

constexpr uint8_t C4 = 49;  // XM's C-4, the loaders' 48
constexpr uint8_t KEY_OFF = 97;

// 8363 Hz * 2^((4608 - period) / 768), to the millihertz (the table's rounding allowed for).
double linear_hz(double period) {
    // A semitone is 64 units and an octave 768, and a lower period is a higher note: 4608 gives
    // 8363 Hz, 3840 gives 16726 Hz.
    return 8363.0 * std::pow(2.0, (4608.0 - period) / 768.0);
}

// The instrument number is always 1, and the volume column comes last here although the cell
// stores it before the effect. Rows that need a note without an instrument number spell out their
// XmEntry instead.
XmEntry note_entry(uint16_t row, uint8_t note, uint8_t effect = 0, uint8_t parameter = 0,
                   uint8_t volume = 0) {
    return XmEntry{row, 0, XmCellLayout{note, 1, volume, effect, parameter}};
}

// Has neither note nor instrument, so the row only continues what the channel is playing; with
// parameter 0 it tests the effect's memory.
XmEntry effect_entry(uint16_t row, uint8_t effect, uint8_t parameter) {
    return XmEntry{row, 0, XmCellLayout{0, 0, 0, effect, parameter}};
}

// The instrument and the flags come last so that most cases can leave them out. A case that wants
// the Amiga table has to give an instrument too, as the initializers go by position.
struct XmCase {
    const char* what;
    std::vector<XmEntry> entries;
    std::vector<Expect> expects;
    XmInstrument instrument{};  // its one sample is filled in when it has none
    uint16_t flags = 1;         // linear table
};

// The loop covers the whole sample, so a high note does not run out of data during the test. The
// panning of 100 is the starting value that the panning cases expect.
XmSample looped_sample() {
    XmSample sample;
    sample.length = 20000;
    sample.loop_length = 20000;
    sample.type = 1;
    sample.panning = 100;
    return sample;
}

// Replaces whatever samples the instrument had. A relative note of 12 raises the pitch by 768
// period units and a finetune of 64 by 32, half a semitone.
XmInstrument with_sample(XmInstrument instrument, int8_t relative_note = 0, int8_t finetune = 0) {
    XmSample sample = looped_sample();
    sample.relative_note = relative_note;
    sample.finetune = finetune;
    instrument.samples = {sample};
    return instrument;
}

// Type 1 switches the envelope on and 3 adds the sustain point, whose index is the last argument.
// A fadeout of 4096 takes an eighth of the full volume each tick after key off: 64, then 56, 48
// and so on to 0 on the eighth tick.
XmInstrument enveloped(uint16_t fadeout, std::vector<std::pair<uint16_t, uint16_t>> points,
                       uint8_t type, uint8_t sustain = 0) {
    XmInstrument instrument;
    instrument.volume.points = std::move(points);
    instrument.volume.type = type;
    instrument.volume.sustain = sustain;
    instrument.fadeout = fadeout;
    return with_sample(instrument);
}

// The rate of 64 moves a quarter of the wave each tick, so a depth of 8 starts at the plain pitch,
// is at +7 period units on tick 1 and at -8 on tick 3.
XmInstrument auto_vibrato(uint8_t depth, uint8_t rate) {
    XmInstrument instrument;
    instrument.vibrato = {0, 0, depth, rate};
    return with_sample(instrument);
}

std::vector<uint8_t> xm_song(const XmCase& c) {
    XmSong song;
    song.orders = {0};
    song.flags = c.flags;
    XmPattern pattern;
    // 16 rows at speed 6 are the 96 ticks that the test runs.
    pattern.rows = 16;
    pattern.entries = c.entries;
    song.patterns = {pattern};
    song.instruments = {c.instrument.samples.empty() ? with_sample(c.instrument) : c.instrument};
    return write_xm(song);
}

// Row n starts at tick 6n, and slides skip that first tick. Portamento 0x02 moves 2 * 4 = 8 units
// a tick: 4600 at tick 1, 4568 at tick 5, unchanged at tick 6 and, from memory, 4560 at tick 7.
// Arpeggio 0x47 goes by the ticks left modulo 3: tick 1 has 5 left, remainder 2, and adds 7
// semitones; tick 2 has 4 left, remainder 1, and adds 4; tick 3 is back at the note.
const XmCase XM_CASES[] = {
    {"middle C on the linear table",
     {note_entry(0, C4)},
     {{0, hz, linear_hz(4608)}, {0, volume, 64}, {0, panning, 100}}},
    {"the relative note and the finetune",
     {note_entry(0, C4)},
     {{0, hz, linear_hz(4608 - 768 - 32)}},
     with_sample(XmInstrument{}, 12, 64)},
    {"middle C on the Amiga table", {note_entry(0, C4)}, {{0, hz, 8363.0}}, XmInstrument{}, 0},
    {"portamento up in fourths of a period, with memory",
     {note_entry(0, C4, 0x1, 0x02), effect_entry(1, 0x1, 0)},
     {{1, hz, linear_hz(4600)}, {5, hz, linear_hz(4568)}, {7, hz, linear_hz(4560)}}},
    {"volume slide with memory",
     {note_entry(0, C4, 0xA, 0x02), effect_entry(1, 0xA, 0)},
     {{0, volume, 64}, {1, volume, 62}, {7, volume, 52}}},
    {"the volume column sets the volume", {note_entry(0, C4, 0, 0, 0x30)}, {{0, volume, 32}}},
    {"panning slide right",
     {note_entry(0, C4, 0x19, 0x20)},
     {{0, panning, 100}, {1, panning, 102}, {5, panning, 110}}},
    {"set panning", {note_entry(0, C4, 0x8, 0xF0)}, {{0, panning, 240}}},
    {"arpeggio counts the ticks down from the speed",
     {note_entry(0, C4, 0x0, 0x47)},
     {{0, hz, linear_hz(4608)},
      {1, hz, linear_hz(4608 - 7 * 64)},
      {2, hz, linear_hz(4608 - 4 * 64)},
      {3, hz, linear_hz(4608)}}},
    {"key off without a volume envelope silences",
     {note_entry(0, C4), XmEntry{1, 0, {KEY_OFF}}},
     {{5, volume, 64}, {6, volume, 0}}},
    {"the envelope holds at its sustain point until key off, then fades",
     {note_entry(0, C4), XmEntry{2, 0, {KEY_OFF}}},
     {{0, volume, 64}, {11, volume, 32}, {12, volume, 28}, {13, volume, 24}},
     enveloped(4096, {{0, 64}, {2, 32}, {10, 32}}, 3, 1)},
    {"the envelope runs between its points",
     {note_entry(0, C4)},
     {{0, volume, 64}, {2, volume, 48}, {4, volume, 32}, {8, volume, 32}},
     enveloped(0, {{0, 64}, {4, 32}}, 1)},
    {"a key off effect releases the note",
     {note_entry(0, C4), effect_entry(1, 20, 0)},
     {{6, volume, 56}, {7, volume, 48}},
     enveloped(4096, {{0, 64}}, 3)},
    {"the instrument's auto-vibrato",
     {note_entry(0, C4)},
     {{0, hz, linear_hz(4608)}, {1, hz, linear_hz(4608 + 7)}, {3, hz, linear_hz(4608 - 8)}},
     auto_vibrato(8, 64)},
    {"a tone portamento with an instrument number starts the envelope again, not the sample",
     {note_entry(0, C4), note_entry(1, C4 + 12, 0x3, 0x10)},
     {{5, volume, 32}, {6, volume, 64}, {8, volume, 48}, {7, hz, linear_hz(4608 - 64)}},
     enveloped(0, {{0, 64}, {4, 32}}, 1)},
    {"a note without an instrument number after a key off plays on in the release",
     {note_entry(0, C4), XmEntry{1, 0, {KEY_OFF}}, XmEntry{2, 0, {C4}}},
     {{6, volume, 56}, {12, volume, 8}, {13, volume, 0}},
     enveloped(4096, {{0, 64}}, 3)},
    {"an instrument number starts the vibrato's wave again, a note alone does not",
     {note_entry(0, C4, 0x4, 0x4F), XmEntry{1, 0, {0, 1, 0, 0x4, 0}},
      XmEntry{2, 0, {C4, 0, 0, 0x4, 0}}},
     {{7, hz, linear_hz(4608)}, {8, hz, linear_hz(4608 + 45)}, {13, hz, linear_hz(4608 + 110)}}},
    {"a running vibrato holds its last swing over the first tick of a row, a new note does not",
     {note_entry(0, C4, 0x4, 0x4F), effect_entry(1, 0x4, 0), note_entry(2, C4, 0x4, 0)},
     {{5, hz, linear_hz(4608 + 119)}, {6, hz, linear_hz(4608 + 119)}, {12, hz, linear_hz(4608)}}},
    {"a delayed note takes the volume column's volume when it starts",
     {note_entry(0, C4, 0xE, 0xD2, 0x20)},
     {{2, volume, 16}, {5, volume, 16}}},
    {"a running tremolo holds its last volume over the first tick of a row, unless the row sets "
     "one",
     {note_entry(0, C4, 0x7, 0x44, 0x20), effect_entry(1, 0x7, 0),
      XmEntry{2, 0, {0, 0, 0x30, 0x7, 0}}},
     {{5, volume, 31}, {6, volume, 31}, {12, volume, 32}}},
    {"a delayed note without an instrument number keys on again after a key off",
     {note_entry(0, C4), XmEntry{1, 0, {KEY_OFF}}, XmEntry{2, 0, {C4, 0, 0, 0xE, 0xD1}}},
     {{6, volume, 56}, {12, volume, 8}, {13, volume, 64}},
     enveloped(4096, {{0, 64}}, 3)},
    {"a tone portamento on a channel that never played starts nothing",
     {note_entry(0, C4, 0x3, 0x10)},
     {{0, volume, 0}, {0, note, -1}}},
};

class FastEffect : public ::testing::TestWithParam<XmCase> {};

TEST_P(FastEffect, ShapesTheVoice) {
    const XmCase& c = GetParam();
    const SongRun run(xm_song(c), PlayerSettings{0, 0}, 96);
    // Stops here when the song did not load, as the expectations would have no ticks to look at.
    ASSERT_TRUE(run.loaded());
    check_ticks(run, c.expects);
}

INSTANTIATE_TEST_SUITE_P(Xm, FastEffect, ::testing::ValuesIn(XM_CASES));

TEST(FastFlow, ALoopingSongStartsAgainAtItsRestartPosition) {
    XmSong song;
    song.orders = {0, 1};
    song.restart = 1;
    XmPattern pattern;
    pattern.rows = 2;
    song.patterns = {pattern, pattern};
    song.instruments = {with_sample(XmInstrument{})};
    // A looping song never ends by itself, so the run is limited to 40 ticks, enough to reach the
    // second restart at tick 36.
    const SongRun run(write_xm(song), PlayerSettings{1, 0}, 40);
    ASSERT_EQ(run.ticks.size(), 40u);
    EXPECT_EQ(run.ticks[24].order, 1);  // after orders 0 and 1 (24 ticks), order 1 again
    // Each order lasts 2 * 6 = 12 ticks. Going round from order 0 would give order 0 at tick 24,
    // so both checks together show that every round returns to the restart position.
    EXPECT_EQ(run.ticks[36].order, 1);
}

}  // namespace
