// Protracker effects on one channel of a small MOD: what each does to the voice, tick by tick
// (speed 6, so ticks 0..5 are the first row).
#include <gtest/gtest.h>

#include "expect.h"
#include "mod_song.h"

namespace {

using enum Field;

// One table entry: the cells of a song with the single position 0 and the readings expected at
// given ticks, as {tick, field, value}. The finetune comes last with a default, so most entries
// leave it out. mod_song gives it to the looped sample, not to the one-shot one, so it has no
// effect on a case that plays ONE_SHOT.
struct EffectCase {
    const char* what;
    std::vector<ModCellAt> cells;  // on position 0
    std::vector<Expect> expects;
    uint8_t finetune = 0;
};

// Pins a cell to pattern 0 and channel 0. At speed 6 row r starts at tick 6 * r, so row(1, ...)
// first shows at tick 6.
ModCellAt row(uint8_t r, ModCell cell) {
    return ModCellAt{0, r, 0, cell};
}

// Slides act on ticks 1 to 5 of a row, so 0x1 with 0x10 takes period 428 to 412 on tick 1 and to
// 428 - 5 * 16 = 348 on tick 5. Tone portamento by 64 gives 364, 300 and 236, then stops at the
// target 214 rather than reaching 172. With glissando the same slide sounds at the next table
// period at or below it: 364 as 360, 300 as 285. The one-shot's 200 bytes last about 24 ms at 8287
// Hz, and a tick is 20 ms, hence silence from tick 2; retriggering on ticks 2 and 4 restarts it
// before it runs out.
const EffectCase EFFECT_CASES[] = {
    {"the sample's volume and the table's period",
     {row(0, note_cell(MIDDLE_C, LOOPED))},
     {{0, volume, 40}, {0, hz, pal_hz(428)}}},
    {"the finetune comes back from the sample's rate",
     {row(0, note_cell(MIDDLE_C, LOOPED))},
     {{0, hz, pal_hz(425)}},
     1},
    {"set volume", {row(0, note_cell(MIDDLE_C, LOOPED, 0xC, 0x20))}, {{0, volume, 32}}},
    {"volume slide down on the later ticks",
     {row(0, note_cell(MIDDLE_C, LOOPED, 0xA, 0x02))},
     {{0, volume, 40}, {1, volume, 38}, {5, volume, 30}, {6, volume, 30}}},
    {"volume slide up stops at 64",
     {row(0, note_cell(MIDDLE_C, LOOPED, 0xC, 62)), row(1, effect_cell(0xA, 0x10))},
     {{6, volume, 62}, {7, volume, 63}, {8, volume, 64}, {9, volume, 64}}},
    {"fine volume up and down on the first tick",
     {row(0, note_cell(MIDDLE_C, LOOPED, 0xE, 0xA4)), row(1, effect_cell(0xE, 0xB6))},
     {{0, volume, 44}, {5, volume, 44}, {6, volume, 38}}},
    {"portamento up",
     {row(0, note_cell(MIDDLE_C, LOOPED, 0x1, 0x10))},
     {{0, hz, pal_hz(428)}, {1, hz, pal_hz(412)}, {5, hz, pal_hz(348)}}},
    {"portamento up stops at period 113",
     {row(0, note_cell(71, LOOPED, 0x1, 0xFF))},
     {{1, hz, pal_hz(113)}, {5, hz, pal_hz(113)}}},
    {"portamento down stops at period 856",
     {row(0, note_cell(36, LOOPED, 0x2, 0xFF))},
     {{5, hz, pal_hz(856)}}},
    {"fine portamento on the first tick only",
     {row(0, note_cell(MIDDLE_C, LOOPED, 0xE, 0x14))},
     {{0, hz, pal_hz(424)}, {5, hz, pal_hz(424)}}},
    {"tone portamento slides to the note, which does not start",
     {row(0, note_cell(MIDDLE_C, LOOPED)), row(1, note_cell(60, LOOPED, 0x3, 0x40)),
      row(2, effect_cell(0x3, 0))},
     {{6, hz, pal_hz(428)},
      {7, hz, pal_hz(364)},
      {10, hz, pal_hz(214)},
      {13, hz, pal_hz(214)},
      {6, note, 48}}},
    {"glissando slides in semitones",
     {row(0, note_cell(MIDDLE_C, LOOPED, 0xE, 0x31)), row(1, note_cell(60, LOOPED, 0x3, 0x40))},
     {{7, hz, pal_hz(360)}, {8, hz, pal_hz(285)}}},
    {"arpeggio steps through the three notes",
     {row(0, note_cell(MIDDLE_C, LOOPED, 0x0, 0x37))},
     {{0, hz, pal_hz(428)}, {1, hz, pal_hz(360)}, {2, hz, pal_hz(285)}, {3, hz, pal_hz(428)}}},
    {"vibrato swings the period from the second tick",
     {row(0, note_cell(MIDDLE_C, LOOPED, 0x4, 0x4F))},
     {{0, hz, pal_hz(428)}, {1, hz, pal_hz(428)}, {2, hz, pal_hz(439)}, {3, hz, pal_hz(449)}}},
    {"tremolo swings the volume",
     {row(0, note_cell(MIDDLE_C, LOOPED, 0x7, 0x4F))},
     {{1, volume, 40}, {2, volume, 62}, {3, volume, 64}}},
    {"note cut on its tick",
     {row(0, note_cell(MIDDLE_C, LOOPED, 0xE, 0xC2))},
     {{1, volume, 40}, {2, volume, 0}, {6, volume, 0}}},
    {"note delay starts the note on its tick",
     {row(0, note_cell(MIDDLE_C, LOOPED, 0xE, 0xD3))},
     {{2, volume, 0}, {2, note, -1}, {3, volume, 40}, {3, note, 48}}},
    {"a one-shot sample falls silent once played to its end",
     {row(0, note_cell(MIDDLE_C, ONE_SHOT))},
     {{0, volume, 64}, {1, volume, 64}, {2, volume, 0}}},
    {"retrigger starts the sample again",
     {row(0, note_cell(MIDDLE_C, ONE_SHOT, 0xE, 0x92))},
     {{2, volume, 64}, {3, volume, 64}, {4, volume, 64}}},
    {"a sample offset past a one-shot sample's end plays nothing",
     {row(0, note_cell(MIDDLE_C, ONE_SHOT, 0x9, 0x02))},
     {{0, volume, 0}}},
    {"an instrument alone gives back its volume",
     {row(0, note_cell(MIDDLE_C, LOOPED, 0xC, 0x10)), row(1, ModCell{0, LOOPED, 0, 0})},
     {{5, volume, 16}, {6, volume, 40}, {6, hz, pal_hz(428)}}},
    {"set panning", {row(0, note_cell(MIDDLE_C, LOOPED, 0x8, 0x80))}, {{0, panning, 128}}},
    {"an instrument the song does not have is silent",
     {row(0, note_cell(MIDDLE_C, 9))},
     {{0, volume, 0}}},
};

class ProtrackerEffect : public ::testing::TestWithParam<EffectCase> {};

// The cap of 64 ticks covers rows 0 to 9 and part of row 10, well past tick 13, the latest one the
// table asks about. A case that looks further than tick 63 needs a higher cap.
TEST_P(ProtrackerEffect, ShapesTheVoice) {
    const EffectCase& c = GetParam();
    const SongRun run(mod_song({0}, c.cells, c.finetune), PlayerSettings{0, 0}, 64);
    // loaded() tells that the loader made a module, not that the player started: if player_start
    // refuses, the run is loaded but has no ticks.
    ASSERT_TRUE(run.loaded());
    check_ticks(run, c.expects);
}

// The tests are numbered by their place in the table, so an entry put in the middle shifts the
// numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Mod, ProtrackerEffect, ::testing::ValuesIn(EFFECT_CASES));

// The signature alone picks the clock: the same note at period 428 gives about 8287.137 Hz for
// M.K. and FLT4 but 8363 Hz for 8CHN and 16CN. The song is put together by hand because mod_song
// has no parameter for the signature or the channel count.
TEST(ProtrackerClock, ThePcTrackersModsPlayAt8363HzForPeriod428) {
    const struct {
        const char* signature;
        uint8_t channels;
        double hz;
    } cases[] = {{"M.K.", 4, pal_hz(428)},
                 {"FLT4", 4, pal_hz(428)},
                 {"8CHN", 8, 8363.0},
                 {"16CN", 16, 8363.0}};
    for (const auto& c : cases) {
        ModSong song;
        song.signature = c.signature;
        song.channels = c.channels;
        // The pattern must be as wide as the song's channel count, as the two are set separately.
        song.patterns.emplace_back(c.channels);
        song.patterns[0].at(0, 0) = note_cell(MIDDLE_C, LOOPED);
        song.samples = {ModSample{"", 100, 0, 64, 0, 100, std::vector<uint8_t>(200)}};
        const SongRun run(write_mod(song), PlayerSettings{0, 0}, 1);
        // With a cap of one tick the size is 1 or, when loading or starting failed, 0; stopping
        // here keeps ticks[0] from being read out of an empty vector.
        ASSERT_EQ(run.ticks.size(), 1u) << c.signature;
        // The player keeps whole millihertz, so the tolerance is just over one of them, far below
        // the 76 Hz between the two clocks.
        EXPECT_NEAR(run.ticks[0].hz(0), c.hz, 0.0015) << c.signature;
    }
}

}  // namespace
