// The song flow on small Protracker songs: where each row leads, how long the song lasts and
// where it ends.
#include <gtest/gtest.h>

#include "fixtures/far_writer.h"
#include "fixtures/s669_writer.h"
#include "mod_song.h"
#include "song_run.h"

namespace {

using Leaps = std::vector<std::vector<uint16_t>>;

// A cell is placed by pattern, row and channel. The length and the leaps are checked together,
// since a wrong path through the rows can still add up to the right number of ticks.
struct FlowCase {
    const char* what;
    std::vector<uint8_t> orders;
    std::vector<ModCellAt> cells;
    std::size_t ticks;  // the song's length
    Leaps leaps;        // (order, row) -> (order, row) where rows did not follow one by one
};

// At speed 6 the lengths are rows * 6. The break parameter 0x12 means row 12, not 18: rows 0 to 2
// play, then 52 rows of the next position, 55 * 6 = 330 ticks. The loop 0x62 plays rows 1 to 3
// twice more, which adds 6 rows and two leaps. A jump that ends the song has no leap, because no
// row follows it.
const FlowCase FLOW_CASES[] = {
    {"two positions play to the end", {0, 1}, {}, 2 * 64 * 6, {}},
    {"a jump back to a played row ends the song",
     {0, 1},
     {{1, 10, 0, effect_cell(0xB, 0)}},
     (64 + 11) * 6,
     {}},
    {"a break starts the next position at its row, in decimal digits",
     {0, 1},
     {{0, 2, 0, effect_cell(0xD, 0x12)}},
     (3 + 64 - 12) * 6,
     {{0, 2, 1, 12}}},
    {"a break to a row beyond the pattern starts it at row 0",
     {0, 1},
     {{0, 2, 0, effect_cell(0xD, 0x70)}},
     (3 + 64) * 6,
     {{0, 2, 1, 0}}},
    {"a jump and a break together go to that position and row",
     {0, 1, 2},
     {{0, 0, 0, effect_cell(0xB, 2)}, {0, 0, 1, effect_cell(0xD, 0x05)}},
     (1 + 59) * 6,
     {{0, 0, 2, 5}}},
    {"a jump beyond the positions ends the song",
     {0, 1},
     {{0, 3, 0, effect_cell(0xB, 9)}},
     4 * 6,
     {}},
    {"a pattern loop plays its rows again, then goes on",
     {0},
     {{0, 1, 0, effect_cell(0xE, 0x60)}, {0, 3, 0, effect_cell(0xE, 0x62)}},
     (64 + 2 * 3) * 6,
     {{0, 3, 0, 1}, {0, 3, 0, 1}}},
    {"a pattern delay repeats its row", {0}, {{0, 5, 0, effect_cell(0xE, 0xE2)}}, (64 + 2) * 6, {}},
    {"a speed change applies from its own row",
     {0},
     {{0, 32, 0, effect_cell(0xF, 3)}},
     32 * 6 + 32 * 3,
     {}},
};

class Flow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(Flow, RowsFollowAsTheEffectsSay) {
    const FlowCase& c = GetParam();
    const SongRun run(mod_song(c.orders, c.cells));
    ASSERT_TRUE(run.loaded());
    EXPECT_EQ(run.ticks.size(), c.ticks);
    EXPECT_EQ(run.leaps(), c.leaps);
}

// The prefix names this suite Protracker/Flow, so it does not clash with the plain tests of the
// suite Flow below, which use another fixture.
INSTANTIATE_TEST_SUITE_P(Protracker, Flow, ::testing::ValuesIn(FLOW_CASES));

TEST(Flow, FramesCountOnThroughAPatternDelay) {
    const SongRun run(mod_song({0}, {{0, 0, 0, effect_cell(0xE, 0xE1)}}));
    ASSERT_GE(run.ticks.size(), 13u);
    EXPECT_EQ(run.ticks[11].row, 0);
    // The delay of 1 doubles the row to 12 ticks, and the frame runs from 0 to 11 instead of
    // starting again at 6.
    EXPECT_EQ(run.ticks[11].frame, 11);
    EXPECT_EQ(run.ticks[12].row, 1);
    EXPECT_EQ(run.ticks[12].frame, 0);
}

TEST(Flow, TempoChangesTakeEffectOnTheirTick) {
    const SongRun run(mod_song({0}, {{0, 1, 0, effect_cell(0xF, 150)}}));
    EXPECT_EQ(run.ticks[5].tempo, 125);
    // Tick 6 is the first of row 1, so the new tempo already holds on the tick that reads the
    // effect. The parameter 150 sets the tempo, where the 3 in the cases above sets the speed.
    EXPECT_EQ(run.ticks[6].tempo, 150);
    EXPECT_EQ(run.ticks.back().tempo, 150);
}

TEST(Flow, AnUltimateSoundtrackerTempoByteSetsTheTempo) {
    ModSong song;
    song.patterns.emplace_back(4);
    song.samples = {ModSample{}};
    const struct {
        uint8_t byte;
        uint8_t tempo;
    } cases[] = {{100, 104}, {120, 125}, {0, 125}};
    for (const auto& c : cases) {
        // In this format the byte at the restart position carries the tempo. Both 0 and 120 give
        // the usual 125, and one tick is enough to see it.
        song.restart = c.byte;
        const SongRun run(write_mod15(song), PlayerSettings{0, 0}, 1);
        ASSERT_EQ(run.ticks.size(), 1u);
        EXPECT_EQ(run.ticks[0].tempo, c.tempo) << int{c.byte};
    }
}

// Coarse tempo 4 is eight rows a second: four ticks of 1/32 second.
TEST(Flow, FarandoleRowsLastTheirCoarseTempoInThirtySecondsOfASecond) {
    FarSong song;
    song.speed = 4;
    song.orders = {0};
    song.song_length = 1;
    FarPattern pattern;
    // The cell is empty and plays nothing; it stands in row 63, the last of the 64 rows counted
    // below.
    far_set_cell(pattern, 63, 0, FarCell{});
    song.patterns = {pattern};
    FarSample drum;
    drum.data = {1, 2, 3, 4};
    song.samples = {drum};
    const SongRun run(write_far(song));
    ASSERT_EQ(run.ticks.size(), 64u * 4u);
    EXPECT_EQ(run.ticks[0].speed, 4);
    EXPECT_EQ(run.ticks[0].tempo, 80);  // 2.5 s / 80 = 1/32 s a tick
}

// The tracks open every pattern at speed 3; the pattern's own speed comes from the loader.
TEST(Flow, Composer669PatternsPlayAtTheirOwnSpeed) {
    S669Layout song;
    song.samples = {{"drum", 4}};
    song.sample_data = {1, 2, 3, 4};
    song.patterns = {S669Pattern{}, S669Pattern{}};
    song.patterns[0].tempo = 5;
    song.patterns[1].tempo = 2;
    // Ends the second pattern after its row 0, so it adds a single row of 2 ticks to the first
    // pattern's 64 * 5 = 320.
    song.patterns[1].break_row = 0;
    song.orders = {0, 1};
    const SongRun run(write_s669(song));
    ASSERT_EQ(run.ticks.size(), 64u * 5u + 2u);
    EXPECT_EQ(run.ticks[0].speed, 5);
    EXPECT_EQ(run.ticks.back().speed, 2);
    EXPECT_EQ(run.ticks[0].tempo, 78);
}

TEST(Flow, ALoopingSongStartsAgainWhereItWouldEnd) {
    // The limit of 2000 falls between four rounds, 1800 ticks, and five, 2250, so exactly four
    // leaps back to the start are seen.
    const SongRun run(mod_song({0, 1}, {{1, 10, 0, effect_cell(0xB, 0)}}), PlayerSettings{1, 0},
                      2000);
    ASSERT_EQ(run.ticks.size(), 2000u);  // 450 ticks a round
    EXPECT_EQ(run.leaps(), (Leaps{{1, 10, 0, 0}, {1, 10, 0, 0}, {1, 10, 0, 0}, {1, 10, 0, 0}}));
}

}  // namespace
