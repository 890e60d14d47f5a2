// The oracles read into trace units: one-note songs of each format whose right answer is
// known, so a wrong unit, note offset or rate in the mapping shows here and not as a
// mysterious mismatch of the replay routine.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fixtures/mod_writer.h"
#include "fixtures/s3m_writer.h"
#include "fixtures/xm_writer.h"
#include "oracle/oracle_traces.h"

#if TUNEKIT_ORACLES

namespace {

constexpr uint32_t MAX_TICKS = 2000;

std::vector<uint8_t> square_wave(size_t frames) {
    std::vector<uint8_t> wave(frames);
    for (size_t i = 0; i < frames; ++i) wave[i] = (i / 8) % 2 ? 0x40 : 0xC0;
    return wave;
}

// A looped sample, so the voice sounds for the whole song.
ModSample looped_mod_sample() {
    return ModSample{"", 1000, 0, 64, 0, 1000, square_wave(2000)};
}

OracleTraces traces_of(const std::vector<uint8_t>& file) {
    std::string error;
    std::optional<OracleTraces> traces = oracle_traces(file, module_format(file), MAX_TICKS, error);
    EXPECT_TRUE(traces) << error;
    return traces ? *traces : OracleTraces{};
}

const ChannelTick& first_channel(const TickTrace& trace, size_t tick) {
    static const ChannelTick none;
    if (tick >= trace.ticks.size() || trace.ticks[tick].channels.empty()) {
        ADD_FAILURE() << "no tick " << tick;
        return none;
    }
    return trace.ticks[tick].channels[0];
}

std::vector<uint8_t> mod_note(const char* signature, uint8_t channels) {
    ModSong song;
    song.signature = signature;
    song.channels = channels;
    song.patterns.emplace_back(channels);
    song.patterns[0].at(0, 0) = {428, 1, 0, 0};
    song.samples.push_back(looped_mod_sample());
    return write_mod(song);
}

std::vector<uint8_t> s3m_note() {
    S3mSong song;
    song.orders = {0};
    S3mPattern pattern;
    pattern.entries.push_back({0, 0, std::array<uint8_t, 2>{0x40, 1}, {}, {}});  // C-4
    song.patterns.push_back(pattern);
    S3mInstrument instrument;
    instrument.length = 2000;
    instrument.loop_end = 2000;
    instrument.flags = 1;
    instrument.data = square_wave(2000);
    song.instruments.push_back(instrument);
    return write_s3m(song);
}

XmInstrument looped_xm_instrument() {
    XmInstrument instrument;
    XmSample sample;
    sample.length = 2000;
    sample.loop_length = 2000;
    sample.type = 1;
    sample.data = square_wave(2000);
    instrument.samples.push_back(sample);
    return instrument;
}

std::vector<uint8_t> xm_note(uint16_t flags) {
    XmSong song;
    song.flags = flags;
    song.orders = {0};
    XmPattern pattern;
    pattern.entries.push_back({0, 0, {49, 1, 0, 0, 0}});  // C-4
    song.patterns.push_back(pattern);
    song.instruments.push_back(looped_xm_instrument());
    return write_xm(song);
}

struct NoteCase {
    const char* name;
    std::vector<uint8_t> file;
    double hertz;
};

}  // namespace

// Protracker's period 428 and the C-4 of S3M and XM are all note 48. libxmp plays an Amiga
// tracker's 4-channel MOD at the PAL clock and every PC tracker's song at 8363 Hz.
TEST(OracleMapping, MiddleCOfEachFormatIsNote48AtItsTrackersRate) {
    const NoteCase cases[] = {
        {"Protracker M.K.", mod_note("M.K.", 4), 8287.0},
        {"FastTracker 8CHN", mod_note("8CHN", 8), 8363.0},
        {"S3M at c2spd 8363", s3m_note(), 8363.0},
        {"XM linear", xm_note(1), 8363.0},
        {"XM Amiga table", xm_note(0), 8363.0},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const OracleTraces traces = traces_of(c.file);
        const ChannelTick& voice = first_channel(traces.xmp, 1);
        EXPECT_EQ(voice.note, 48);
        EXPECT_EQ(voice.instrument, 0);
        EXPECT_EQ(voice.volume, 64);
        EXPECT_NEAR(voice.frequency, c.hertz, 0.5);
        ASSERT_GE(traces.xmp.ticks.size(), 2u);
        EXPECT_EQ(traces.xmp.ticks[0].channels[1].note, -1) << "an idle channel holds no note";
        EXPECT_EQ(traces.xmp.ticks[0].channels[1].instrument, -1);
    }
}

// The volume is the final one: after the global volume, and 0 once an XM key-off without a
// volume envelope has cut the voice, which still holds its note.
TEST(OracleMapping, VolumeIsFinalAfterGlobalVolumeAndKeyOff) {
    XmSong song;
    song.speed = 2;
    song.orders = {0};
    XmPattern pattern;
    pattern.entries.push_back({0, 0, {49, 1, 0, 0x10, 0x20}});  // C-4, global volume 32
    pattern.entries.push_back({2, 0, {97, 0, 0, 0, 0}});        // key off
    song.patterns.push_back(pattern);
    song.instruments.push_back(looped_xm_instrument());
    const OracleTraces traces = traces_of(write_xm(song));

    EXPECT_EQ(first_channel(traces.xmp, 1).volume, 32);
    const ChannelTick& after_key_off = first_channel(traces.xmp, 5);
    EXPECT_EQ(after_key_off.volume, 0);
    EXPECT_EQ(after_key_off.note, 48);
}

// A one-shot sample that has played to its end is silent: 100 frames last about 12 ms at
// 8287 Hz, gone before the second tick.
TEST(OracleMapping, OneShotSampleEndedIsSilent) {
    ModSong song;
    song.patterns.emplace_back(4);
    song.patterns[0].at(0, 0) = {428, 1, 0, 0};
    song.samples.push_back(ModSample{"", 50, 0, 64, 0, 1, square_wave(100)});
    const OracleTraces traces = traces_of(write_mod(song));
    EXPECT_EQ(first_channel(traces.xmp, 0).volume, 64);
    EXPECT_EQ(first_channel(traces.xmp, 2).volume, 0);
}

// libxmp cuts each tick to whole samples of its mixing rate; at 8000 Hz a tick of 144 bpm
// lasted 138 samples instead of 138.9, so a one-shot sample's end came a tick late. 1448
// frames at 8363 Hz run out in the tenth tick of 17.4 ms (145.2 frames a tick).
TEST(OracleMapping, OneShotSampleEndsInTheTickItRunsOut) {
    XmSong song;
    song.tempo = 144;
    song.orders = {0};
    XmPattern pattern;
    pattern.entries.push_back({0, 0, {49, 1, 0, 0, 0}});  // C-4
    song.patterns.push_back(pattern);
    XmInstrument instrument;
    instrument.samples.push_back(XmSample{.length = 1448, .data = square_wave(1448)});
    song.instruments.push_back(instrument);
    const OracleTraces traces = traces_of(write_xm(song));
    EXPECT_EQ(first_channel(traces.xmp, 9).volume, 64);
    EXPECT_EQ(first_channel(traces.xmp, 10).volume, 0);
}

ModSong jumping_song(const char* signature, uint8_t channels) {
    ModSong song;
    song.signature = signature;
    song.channels = channels;
    song.song_length = 2;
    song.orders[1] = 1;
    song.patterns.emplace_back(channels);
    song.patterns.emplace_back(channels);
    song.patterns[0].at(0, 0) = {428, 1, 0xF, 3};    // speed 3
    song.patterns[0].at(1, 1) = {0, 0, 0xF, 150};    // tempo 150
    song.patterns[0].at(2, 2) = {0, 0, 0xE, 0xE2};   // the row lasts three times as long
    song.patterns[0].at(3, 3) = {0, 0, 0xD, 0x10};   // on to the next order, row 10
    song.patterns[1].at(12, 0) = {0, 0, 0xB, 0x00};  // back to the start
    song.samples.push_back(looped_mod_sample());
    return song;
}

// Speed, tempo, a pattern delay and a jump back to the start, which ends the song: both
// oracles walk the same ticks, and count frames on through the delay.
TEST(OracleMapping, BothOraclesWalkTheSameTicks) {
    const OracleTraces traces = traces_of(write_mod(jumping_song("8CHN", 8)));
    ASSERT_TRUE(traces.openmpt);

    const FileComparison agreement = compare_oracles(traces.xmp, *traces.openmpt);
    for (Measure m : {MEASURE_POSITION, MEASURE_LENGTH, MEASURE_SPEED_TEMPO}) {
        EXPECT_FALSE(agreement.first_differences[m])
            << measure_name(m) << ": " << agreement.first_differences[m]->text << " at tick "
            << agreement.first_differences[m]->tick;
    }
    // Rows 0 and 1 at speed 3, row 2 delayed to 9 ticks, row 3, then rows 10 to 12.
    EXPECT_EQ(traces.xmp.ticks.size(), 3u + 3u + 9u + 3u + 3u * 3u);
    ASSERT_GT(traces.xmp.ticks.size(), 14u);
    EXPECT_EQ(traces.xmp.ticks[14].row, 2);
    EXPECT_EQ(traces.xmp.ticks[14].frame, 8);
    EXPECT_EQ(traces.openmpt->ticks[14].frame, 8);
    EXPECT_EQ(traces.xmp.ticks[3].tempo, 150);
}

// Where the oracles part. Protracker sets a new tempo into the CIA timer's latch on the
// row's first tick, and the timer only loads it when that tick has run out, so the first
// tick still lasts at the old tempo: libopenmpt plays that, libxmp gives the row's first
// tick the new tempo already. FastTracker's MODs (above) change at once in both. The
// routine's files are judged by the better of the two, so either reading passes.
TEST(OracleDisagreement, ProtrackerTempoChangeTakesEffectAfterTheRowsFirstTick) {
    const OracleTraces traces = traces_of(write_mod(jumping_song("M.K.", 4)));
    ASSERT_TRUE(traces.openmpt);
    ASSERT_GT(traces.openmpt->ticks.size(), 4u);
    EXPECT_EQ(traces.xmp.ticks[3].tempo, 150);
    EXPECT_EQ(traces.openmpt->ticks[3].tempo, 125);
    EXPECT_EQ(traces.openmpt->ticks[4].tempo, 150);
    const FileComparison agreement = compare_oracles(traces.xmp, *traces.openmpt);
    EXPECT_EQ(agreement.tallies[MEASURE_SPEED_TEMPO].total -
                  agreement.tallies[MEASURE_SPEED_TEMPO].matched,
              1u);
    EXPECT_FALSE(agreement.first_differences[MEASURE_POSITION]);
}

// The rows each oracle plays, one entry per row started.
std::vector<std::pair<int, int>> rows_played(const TickTrace& trace) {
    std::vector<std::pair<int, int>> rows;
    for (const TickRecord& tick : trace.ticks) {
        if (tick.frame == 0) rows.emplace_back(tick.order, tick.row);
    }
    return rows;
}

// FastTracker keeps a pattern loop's counter per channel and starts a finished loop again
// the next time its E6x comes round: channel 1's E61 (loop start row 0) sends the song back
// each time channel 0's loop over rows 4..6 passes row 5. libopenmpt plays that; libxmp
// lets channel 1's loop run once only.
TEST(OracleDisagreement, FastTrackerRestartsAFinishedPatternLoop) {
    ModSong song = jumping_song("8CHN", 8);
    song.patterns[0] = ModPattern(8);
    song.patterns[0].at(0, 0) = {428, 1, 0, 0};
    song.patterns[0].at(4, 0) = {0, 0, 0xE, 0x60};
    song.patterns[0].at(6, 0) = {0, 0, 0xE, 0x62};
    song.patterns[0].at(5, 1) = {0, 0, 0xE, 0x61};
    const OracleTraces traces = traces_of(write_mod(song));
    ASSERT_TRUE(traces.openmpt);
    const auto by_xmp = rows_played(traces.xmp);
    const auto by_openmpt = rows_played(*traces.openmpt);
    // Both: rows 0..5, back to 0, 0..6, back to 4, 4, 5; then they part.
    ASSERT_GT(by_xmp.size(), 15u);
    ASSERT_GT(by_openmpt.size(), 15u);
    EXPECT_EQ(by_xmp[14], by_openmpt[14]);
    EXPECT_EQ(by_xmp[15], std::make_pair(0, 6));
    EXPECT_EQ(by_openmpt[15], std::make_pair(0, 0));
}

// Where libxmp departs from FastTracker 2, whose reading the routine keeps, so that the
// figures' shortfall there is not read as the routine's: FastTracker 2 starts a vibrato's
// wave again on an instrument number, not on a note alone, and slides A0F from the row's
// second tick as any other A; libxmp does the opposite of both.
TEST(OracleDeparture, LibxmpReadsTheseFastTrackerRowsOtherwise) {
    struct Departure {
        const char* what;
        std::vector<XmEntry> entries;
        size_t tick;
        double hertz;  // 0: not checked
        int volume;    // -1: not checked
    };
    const Departure departures[] = {
        {"a note alone starts the vibrato's wave again (tick 7 plays the plain C-4)",
         {{0, 0, {49, 1, 0, 0x4, 0x4F}}, {1, 0, {49, 0, 0, 0x4, 0}}},
         7,
         8363.0,
         -1},
        {"A0F slides on the row's first tick", {{0, 0, {49, 1, 0x20, 0xA, 0x0F}}}, 0, 0.0, 1},
    };
    for (const Departure& d : departures) {
        SCOPED_TRACE(d.what);
        XmSong song;
        song.orders = {0};
        XmPattern pattern;
        pattern.entries = d.entries;
        song.patterns.push_back(pattern);
        song.instruments.push_back(looped_xm_instrument());
        const OracleTraces traces = traces_of(write_xm(song));
        const ChannelTick& voice = first_channel(traces.xmp, d.tick);
        if (d.hertz != 0.0) {
            EXPECT_NEAR(voice.frequency, d.hertz, 0.5);
        }
        if (d.volume >= 0) {
            EXPECT_EQ(voice.volume, d.volume);
        }
    }
}

#else

TEST(OracleMapping, NeedsLibxmpAndLibopenmpt) {
    GTEST_SKIP() << "libxmp or libopenmpt not found by pkg-config";
}

#endif
