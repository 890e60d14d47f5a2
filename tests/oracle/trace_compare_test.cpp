// The trace text and the comparison's rules: what counts as a match and what as a miss.
#include "oracle/trace_compare.h"

#include <gtest/gtest.h>

#include <string>

#include "oracle/tick_trace.h"

namespace {

// Speed and tempo are fixed, so traces built here can differ only in positions, voices and number
// of ticks. Pattern and frame keep the record's defaults.
TickRecord tick(int order, int row, std::vector<ChannelTick> channels) {
    TickRecord t;
    t.order = order;
    t.row = row;
    t.speed = 6;
    t.tempo = 125;
    t.channels = std::move(channels);
    return t;
}

// Instrument and panning are fixed, so a miss in MEASURE_NOTE can come only from the note
// argument.
ChannelTick voice(int volume, double frequency, int note = 48) {
    return ChannelTick{note, 0, volume, frequency, 128};
}

}  // namespace

TEST(TickTrace, FormattedTraceReadsBack) {
    TickTrace trace;
    // The silent voice with note -1 puts a negative number through the text. The fractions .5 and
    // .25 are exact in binary, so a frequency read back can be checked for equality.
    trace.ticks = {tick(0, 0, {voice(64, 8363.5), voice(0, 0, -1)}),
                   tick(1, 3, {voice(12, 440.25), voice(1, 100)})};
    trace.song_ms = 40;
    TickTrace back;
    ASSERT_EQ(parse_tick_trace(format_tick_trace(trace), back), std::nullopt);
    ASSERT_EQ(back.ticks.size(), 2u);
    EXPECT_EQ(back.song_ms, 40);
    EXPECT_EQ(back.ticks[1].row, 3);
    ASSERT_EQ(back.ticks[1].channels.size(), 2u);
    EXPECT_EQ(back.ticks[1].channels[0].volume, 12);
    EXPECT_DOUBLE_EQ(back.ticks[1].channels[0].frequency, 440.25);
    EXPECT_EQ(back.ticks[0].channels[1].note, -1);
}

TEST(TickTrace, MalformedTextsAreRefused) {
    const std::string header = "tick\ttime_ms\t...\n";
    const std::string line0 = "0\t0.000\t0\t0\t0\t0\t6\t125\t0\t48\t0\t64\t8363.000\t0\n";
    const std::string end = "# end song_ms=20.000\n";
    const char* cases[][2] = {
        {"no end line", ""},
        {"too few columns", "0\t0.000\t0\t0\t0\t0\t6\t125\t0\t48\t0\t64\t8363.000\n"},
        {"not a number", "0\t0.000\t0\t0\t0\t0\t6\t125\t0\tC-4\t0\t64\t8363.000\t0\n"},
        {"a tick skipped", "2\t0.000\t0\t0\t0\t0\t6\t125\t0\t48\t0\t64\t8363.000\t0\n"},
        {"a channel skipped", "0\t0.000\t0\t0\t0\t0\t6\t125\t2\t48\t0\t64\t8363.000\t0\n"},
    };
    TickTrace trace;
    // The shared lines must parse by themselves, or the refusals below would prove nothing about
    // the extra line.
    EXPECT_EQ(parse_tick_trace(header + line0 + end, trace), std::nullopt);
    for (const auto& [name, extra] : cases) {
        // The name has to match the table's first entry: spelled otherwise, that case would add an
        // empty extra before the end line, which is the very text accepted above, and the test
        // would fail.
        const std::string text =
            std::string(name) == "no end line" ? header + line0 : header + line0 + extra + end;
        EXPECT_NE(parse_tick_trace(text, trace), std::nullopt) << name;
    }
}

// A tick only one side has is a miss; voices are judged within 1 of volume and 0.5 % of
// frequency, and two silent voices match whatever their frequencies.
TEST(TraceCompare, MissingTicksAndTolerances) {
    TickTrace routine;
    routine.ticks = {tick(0, 0, {voice(64, 8363.0), voice(0, 100.0)}),
                     tick(0, 1, {voice(30, 8404.0), voice(5, 100.0)})};
    TickTrace xmp;
    // In tick 0, channel 0 is 1 off in volume and 0.4 % in frequency, both within tolerance. Tick
    // 2 has no counterpart, so its two voices are misses and the voice totals are 3 * 2 = 6.
    xmp.ticks = {tick(0, 0, {voice(63, 8363.0 * 1.004), voice(0, 900.0)}),
                 tick(0, 1, {voice(32, 8363.0), voice(5, 100.0, 50)}),
                 tick(0, 2, {voice(32, 8363.0), voice(5, 100.0)})};
    const FileComparison file = compare_traces(routine, OracleTraces{xmp, std::nullopt});

    EXPECT_EQ(file.tallies[MEASURE_POSITION].matched, 2u);
    EXPECT_EQ(file.tallies[MEASURE_POSITION].total, 3u);
    EXPECT_EQ(file.tallies[MEASURE_LENGTH].matched, 0u);
    EXPECT_EQ(file.tallies[MEASURE_NOTE].matched, 3u);  // tick 1 channel 1 holds note 50
    EXPECT_EQ(file.tallies[MEASURE_NOTE].total, 6u);
    EXPECT_EQ(file.tallies[MEASURE_VOLUME].matched, 3u);     // 30 against 32 misses
    EXPECT_EQ(file.tallies[MEASURE_FREQUENCY].matched, 4u);  // 8404 is 0.49 % over 8363
    // Only tick 0's two voices pass every measure at once: in tick 1, channel 0 fails on volume
    // and channel 1 on note.
    EXPECT_EQ(file.tallies[MEASURE_ALL].matched, 2u);
    ASSERT_TRUE(file.first_differences[MEASURE_VOLUME]);
    EXPECT_EQ(file.first_differences[MEASURE_VOLUME]->tick, 1u);
    EXPECT_EQ(file.first_differences[MEASURE_VOLUME]->channel, 0);
}

// Where the song stands may be judged by either oracle: the file takes the better one.
TEST(TraceCompare, PositionsTakeTheBetterOracle) {
    TickTrace routine;
    routine.ticks = {tick(0, 0, {}), tick(0, 1, {})};
    TickTrace xmp;
    // Row 0 in the second tick leaves libxmp with 1 of 2 positions, while the routine's own trace,
    // passed as libopenmpt's, gets 2 of 2.
    xmp.ticks = {tick(0, 0, {}), tick(0, 0, {})};
    const FileComparison file = compare_traces(routine, OracleTraces{xmp, routine});
    EXPECT_EQ(file.tallies[MEASURE_POSITION].matched, 2u);
    EXPECT_EQ(file.judged_by[MEASURE_POSITION], "libopenmpt");
    EXPECT_EQ(file.judged_by[MEASURE_NOTE], "libxmp");
}
