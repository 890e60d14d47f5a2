// Scream Tracker 3 effects on one channel of a small S3M, tick by tick (speed 6), and the
// header's playback hints: global volume, fast slides and the order list's end.
#include <gtest/gtest.h>

#include "expect.h"
#include "fixtures/s3m_writer.h"

namespace {

using enum Field;

constexpr uint8_t C4 = 0x40;  // octave 4, C: period 1712 at the neutral rate

// Frequency of Scream Tracker 3 period p (four times a Protracker one), to the millihertz.
double st3_hz(double period) {
    // The division is in millihertz and the cast drops the fraction: period 1712 gives 8362766.36,
    // so 8362.766 Hz. The result must fit 32 bits, which holds for the periods used here: the
    // smallest, 64, gives 223704000.
    return static_cast<uint32_t>(14317056000.0 / period) / 1000.0;
}

// Effects are stored as numbers counted from A = 1, so 'D' becomes 4. The letter must be a
// capital, or the subtraction gives a wrong number.
std::array<uint8_t, 2> command(char letter, uint8_t info) {
    return {static_cast<uint8_t>(letter - 'A' + 1), info};
}

// Plays instrument 1 on channel 0. The effect comes before the volume here but after it in
// S3mEntry, so the two change places on the way. Without a volume the note takes the instrument's
// own, 64.
S3mEntry note_entry(uint8_t row, uint8_t note, std::optional<std::array<uint8_t, 2>> effect = {},
                    std::optional<uint8_t> volume = {}) {
    return S3mEntry{row, 0, std::array<uint8_t, 2>{note, 1}, volume, effect};
}

// Carries neither note nor volume, so the voice from the row before sounds on and the effect acts
// on it.
S3mEntry effect_entry(uint8_t row, std::array<uint8_t, 2> effect) {
    return S3mEntry{row, 0, {}, {}, effect};
}

// The table fills this by position, so a case that sets a later field has to spell out those
// before it: the 3.00 case writes flags 0 to get to version 0x1300. New fields belong at the end,
// with a default.
struct S3mCase {
    const char* what;
    std::vector<S3mEntry> entries;
    std::vector<Expect> expects;
    uint16_t flags = 0;
    uint16_t version = 0x1320;
    uint8_t global_volume = 64;
};

// Builds a song of one position and one pattern around a single looped sample. Since the sample is
// looped and has full volume, a drop in volume within a case comes from the effect or the header
// setting under test, not from the sample running out.
std::vector<uint8_t> s3m_song(const S3mCase& c) {
    S3mSong song;
    song.orders = {0};
    song.flags = c.flags;
    song.tracker_version = c.version;
    song.global_volume = c.global_volume;
    S3mPattern pattern;
    pattern.entries = c.entries;
    song.patterns = {pattern};
    S3mInstrument looped;
    looped.length = 20000;
    looped.loop_end = 20000;
    looped.flags = 1;
    looped.volume = 64;
    song.instruments = {looped};
    return write_s3m(song);
}

// A slide unit is four period steps, and one step for the extra fine slide. F08 on period 107
// takes off 32 a tick: 75, then 43 and 11, both sounded at 64, then below 0, where the channel is
// cut. The retrigger Q93 adds 1 to the volume every third tick, and Q00 repeats it: its count is
// not reset at tick 6, so 16 becomes 17, 18 and 19 on ticks 3, 6 and 9. Global volume 32 of 64
// halves the note's 64 to 32.
const S3mCase S3M_CASES[] = {
    {"middle C at the sample's rate",
     {note_entry(0, C4)},
     {{0, hz, st3_hz(1712)}, {0, volume, 64}}},
    {"a tenth octave note is a note", {note_entry(0, 0x80)}, {{0, hz, st3_hz(1712.0 / 16)}}},
    {"a note above the card's range sounds at period 64",
     {note_entry(0, 0x90)},
     {{0, hz, st3_hz(64)}}},
    {"a slide up holds the sound at period 64 and cuts the channel at period 0",
     {note_entry(0, 0x80, command('F', 0x08))},
     {{1, hz, st3_hz(75)}, {2, hz, st3_hz(64)}, {3, volume, 64}, {4, volume, 0}}},
    {"a delayed note takes the row's volume when it starts",
     {note_entry(0, C4, command('S', 0xD1), 20)},
     {{1, volume, 20}, {2, volume, 20}}},
    {"the retrigger count runs on through the first tick of the next row",
     {note_entry(0, C4, command('Q', 0x93), 16), effect_entry(1, command('Q', 0))},
     {{2, volume, 16}, {3, volume, 17}, {6, volume, 18}, {9, volume, 19}}},
    {"0F and F0 slide by 15 on every tick, the first included",
     {note_entry(0, C4, command('D', 0x0F), 60), note_entry(1, C4, command('D', 0xF0), 1)},
     {{0, volume, 45}, {1, volume, 30}, {6, volume, 16}, {7, volume, 31}}},
    {"with both halves of a slide given, down wins",
     {note_entry(0, C4, command('D', 0x23), 60)},
     {{0, volume, 60}, {1, volume, 57}, {2, volume, 54}}},
    {"a note off silences",
     {note_entry(0, C4), S3mEntry{1, 0, std::array<uint8_t, 2>{254, 0}}},
     {{5, volume, 64}, {6, volume, 0}}},
    {"volume slide down on the later ticks",
     {note_entry(0, C4, command('D', 0x03))},
     {{0, volume, 64}, {1, volume, 61}, {5, volume, 49}}},
    {"a slide of 0 goes on with the last one",
     {note_entry(0, C4, command('D', 0x03)), effect_entry(1, command('D', 0))},
     {{6, volume, 49}, {7, volume, 46}}},
    {"fast slides slide on the first tick too",
     {note_entry(0, C4, command('D', 0x03))},
     {{0, volume, 61}, {1, volume, 58}},
     0x40},
    {"Scream Tracker 3.00 slides on the first tick too",
     {note_entry(0, C4, command('D', 0x03))},
     {{0, volume, 61}},
     0,
     0x1300},
    {"fine volume slides on the first tick only",
     {note_entry(0, C4, command('D', 0xF2), 30), effect_entry(1, command('D', 0x2F))},
     {{0, volume, 28}, {5, volume, 28}, {6, volume, 30}, {11, volume, 30}}},
    {"pitch slide down in fourths of a Protracker period",
     {note_entry(0, C4, command('E', 0x01))},
     {{0, hz, st3_hz(1712)}, {1, hz, st3_hz(1716)}, {5, hz, st3_hz(1732)}}},
    {"fine and extra fine slides on the first tick",
     {note_entry(0, C4, command('F', 0xF2)), effect_entry(1, command('F', 0xE3))},
     {{0, hz, st3_hz(1704)}, {5, hz, st3_hz(1704)}, {6, hz, st3_hz(1701)}}},
    {"up and down slides share their memory",
     {note_entry(0, C4, command('E', 0x02)), effect_entry(1, command('F', 0))},
     {{5, hz, st3_hz(1752)}, {7, hz, st3_hz(1744)}}},
    {"R is a tremolo",
     {note_entry(0, C4, command('R', 0x4F), 32)},
     {{1, volume, 32}, {2, volume, 54}}},
    {"tremor: on for x + 1 ticks, off for y + 1",
     {note_entry(0, C4, command('I', 0x11))},
     {{0, volume, 64}, {1, volume, 64}, {2, volume, 0}, {3, volume, 0}, {4, volume, 64}}},
    {"retrigger with a volume change",
     {note_entry(0, C4, command('Q', 0x42))},
     {{1, volume, 64}, {2, volume, 56}, {4, volume, 48}}},
    {"note cut", {note_entry(0, C4, command('S', 0xC2))}, {{1, volume, 64}, {2, volume, 0}}},
    {"global volume scales every channel", {note_entry(0, C4)}, {{0, volume, 32}}, 0, 0x1320, 32},
};

class ScreamEffect : public ::testing::TestWithParam<S3mCase> {};

TEST_P(ScreamEffect, ShapesTheVoice) {
    const S3mCase& c = GetParam();
    // s3m_song writes the case's header fields along with its pattern, so flags, version and
    // global volume go through the loader as they would from a file. The 64 ticks reach beyond
    // tick 11, the last one the table reads.
    const SongRun run(s3m_song(c), PlayerSettings{0, 0}, 64);
    ASSERT_TRUE(run.loaded());
    check_ticks(run, c.expects);
}

INSTANTIATE_TEST_SUITE_P(S3m, ScreamEffect, ::testing::ValuesIn(S3M_CASES));

// The speed of 3 already counts for the row that sets it, so row 1 begins at tick 3 and the whole
// pattern takes 64 * 3 = 192 ticks. No cap is given, so the run stops where the song ends, well
// below the default of 20000.
TEST(ScreamFlow, SpeedAndTempoCommands) {
    const SongRun run(s3m_song(
        {"", {note_entry(0, C4, command('A', 3)), effect_entry(1, command('T', 150))}, {}}));
    // Ticks 0 and 3 are read below, so a run shorter than four ticks must stop the test here.
    ASSERT_GE(run.ticks.size(), 4u);
    EXPECT_EQ(run.ticks[0].speed, 3);
    EXPECT_EQ(run.ticks[3].row, 1);
    EXPECT_EQ(run.ticks[3].tempo, 150);
    EXPECT_EQ(run.ticks.size(), 64u * 3);
}

// One pass of the empty pattern is 64 * 6 = 384 ticks. Had play gone on past the 255 to the two
// positions behind it, there would be three times as many, still within the default cap, so the
// count shows where the song stopped.
TEST(ScreamFlow, TheSongEndsAtTheEndMarker) {
    S3mSong song;
    song.orders = {0, 255, 0, 0};
    song.patterns = {S3mPattern{}};
    song.instruments = {S3mInstrument{}};
    const SongRun run(write_s3m(song));
    // view() dereferences a pointer that stays null when loading fails, so this has to be checked
    // first.
    ASSERT_TRUE(run.loaded());
    EXPECT_EQ(run.view().position_count, 3);  // the entries behind the marker are kept
    EXPECT_EQ(run.ticks.size(), 64u * 6);
}

}  // namespace
