// The tick trace: its header, one line per channel per tick, the ideal clock and the end line.
#include "player/trace.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "mod_song.h"
#include "song_run.h"

namespace {

// Output callback for trace_song; context must point to a std::string. The length is passed on, so
// the text needs no terminating zero.
void append(void* context, const char* text, uint16_t length) {
    static_cast<std::string*>(context)->append(text, length);
}

// Collects the whole trace and cuts it into lines. getline drops the line ends and gives no empty
// line after the last one, so lines.back() is the end line.
std::vector<std::string> trace_lines(const SongView& song, uint32_t max_ticks = PLAYER_MAX_TICKS) {
    std::string text;
    (void)trace_song(song, PlayerSettings{0, 0}, max_ticks, append, &text);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The run has a cap of 0 ticks: it loads the song and provides the view, and the trace does the
// playing. The jump back to position 0 on row 2 ends the song after that row, so there are 3 * 6 =
// 18 ticks.
TEST(Trace, OneLinePerChannelPerTickBetweenHeaderAndEnd) {
    // Row 1 sets tempo 150: its ticks last 2500 / 150 ms.
    const SongRun run(mod_song({0}, {{0, 0, 1, note_cell(MIDDLE_C, LOOPED)},
                                     {0, 1, 0, effect_cell(0xF, 150)},
                                     {0, 2, 0, effect_cell(0xB, 0)}}),
                      PlayerSettings{0, 0}, 0);
    const std::vector<std::string> lines = trace_lines(run.view());
    // Header and end line, plus four channel lines per tick; the line of tick t and channel c is
    // therefore lines[1 + 4 * t + c].
    ASSERT_EQ(lines.size(), 2u + 18 * 4);
    EXPECT_EQ(lines[0],
              "tick\ttime_ms\torder\tpattern\trow\tframe\tspeed\ttempo\tchan\tnote\tins\tvol"
              "\tfreq\tpan");
    EXPECT_EQ(lines[1], "0\t0.000\t0\t0\t0\t0\t6\t125\t0\t-1\t-1\t0\t0.000\t0");
    EXPECT_EQ(lines[2], "0\t0.000\t0\t0\t0\t0\t6\t125\t1\t48\t0\t40\t8287.137\t255");
    // The time is that of the tick's start: six ticks of 20 ms and one of 16.667 ms come before
    // tick 7. The new tempo thus counts from the first tick of its own row.
    EXPECT_EQ(lines[1 + 7 * 4], "7\t136.667\t0\t0\t1\t1\t6\t150\t0\t-1\t-1\t0\t0.000\t0");
    // 6 ticks of 20 ms, 12 of 16.667 ms.
    EXPECT_EQ(lines.back(), "# end song_ms=320.000");
}

TEST(Trace, StopsAfterTheTicksAsked) {
    const SongRun run(mod_song({0}, {}), PlayerSettings{0, 0}, 0);
    const std::vector<std::string> lines = trace_lines(run.view(), 3);
    ASSERT_EQ(lines.size(), 2u + 3 * 4);
    EXPECT_EQ(lines.back(), "# end song_ms=60.000");
}

// The 240000 ticks of 78.125 ms make over five hours. The pattern lasts 384 ticks, so the song
// must go round 625 times, which needs the settings {1, 0} in both the player and the trace.
TEST(Trace, IdealClockStaysExactOverHoursOfSlowTicks) {
    // At tempo 32 a plain sum of femtoseconds would pass 64 bits after 236,118 ticks.
    const SongRun run(mod_song({0}, {{0, 0, 0, effect_cell(0xF, 0x20)}}), PlayerSettings{1, 0}, 0);
    constexpr uint32_t TICKS = 240000;
    __extension__ using Femtoseconds = unsigned __int128;
    Femtoseconds sum = 0;
    static Player player;
    ASSERT_TRUE(player_start(player, run.view(), PlayerSettings{1, 0}));
    for (uint32_t i = 0; i < TICKS && player_tick(player); ++i) {
        // The tempo is read after the tick, so a change made by that tick counts for its own
        // length.
        sum += 2500000000000000ull / player.tempo;
    }
    // Adding half of 1000000000 rounds to the nearest microsecond.
    const auto microseconds = static_cast<uint64_t>((sum + 500000000) / 1000000000);
    // Adding 1000 and cutting the first digit keeps leading zeros: 5 becomes 1005, then "005".
    const std::string expected = "# end song_ms=" + std::to_string(microseconds / 1000) + "." +
                                 std::to_string(1000 + microseconds % 1000).substr(1) + "\n";

    std::string last;
    EXPECT_EQ(trace_song(
                  run.view(), PlayerSettings{1, 0}, TICKS,
                  [](void* context, const char* text, uint16_t length) {
                      // Replaces the text instead of adding to it, so last ends up with the final
                      // chunk alone; this relies on the end line arriving in one call of its own.
                      static_cast<std::string*>(context)->assign(text, length);
                  },
                  &last),
              TICKS);
    EXPECT_EQ(last, expected);
}

}  // namespace
