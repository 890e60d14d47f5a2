/*
 * Checks the 669 loader by writing small songs to bytes, loading them and comparing the module
 * record, the decoded track rows and the sample data handed to the sample store. Most tests start
 * from one valid minimal song and change just the fields they are about, so a failure points at
 * those fields. The failure cases compare the error text as well as the null result. Tracks are
 * numbered pattern * 8 + channel throughout.
 */
#include <string>

#include "fixtures/s669_writer.h"
#include "helpers/track_rows.h"
#include "loader_fixture.h"
#include "loaders/loader_669.h"

namespace {

// Protracker effects are consecutive operations, so effect C, set volume, lies 12 behind effect 0.
constexpr uint8_t EFFECT_C = OP_PT_EFFECT_0 + 0xC;
// What row 0 of a track holds before any operation of its own cell: effect F with tempo 78, then
// effect F with speed 3. Protracker tells the two apart by value, as speeds lie below 32.
const TrackRow OPENING = {OP_PT_EFFECT_F, 78, OP_PT_EFFECT_F, 3};

// Puts the opening in front of a cell's operations. The comparison is by order, so operations of
// the cell placed before the opening would fail the test.
TrackRow opening_and(TrackRow row) {
    row.insert(row.begin(), OPENING.begin(), OPENING.end());
    return row;
}

// One sample and one empty pattern played once.
S669Layout small_song() {
    // The stored loop end 0xFFFFF means no loop, and the four data bytes match the sample length,
    // so the song loads as it stands.
    S669Layout song;
    song.samples = {{"drum", 4, 0, 0xFFFFF}};
    song.orders = {0};
    song.patterns.resize(1);
    song.sample_data = {1, 2, 3, 4};
    return song;
}

// Hands the 669 loader to the common fixture and joins writing and loading, so that tests deal
// with layouts instead of bytes.
class S669 : public LoaderTest {
  protected:
    S669() : LoaderTest(loader_669) {}
    ModulePtr load(const S669Layout& song) { return load_bytes(write_s669(song)); }
};

TEST_F(S669, TestAcceptsBothSignaturesOnly) {
    // Two bytes decide, in exact case and order. What follows them does not matter, and a single
    // byte is too short to match.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"if", true}, {"JN", true}, {"ifxyz", true}, {"iF", false}, {"NJ", false}, {"i", false},
    };
    for (const auto& [bytes, accepted] : cases) {
        EXPECT_EQ(accepts(std::vector<uint8_t>(bytes.begin(), bytes.end())), accepted) << bytes;
    }
}

TEST_F(S669, HeaderFieldsReachTheRecord) {
    for (const auto& [signature, format] :
         std::vector<std::pair<std::string, std::string>>{{"if", "669"}, {"JN", "Extended 669"}}) {
        S669Layout song = small_song();
        song.signature = signature;
        song.message = "Not taken";
        song.patterns.resize(3);
        // The song plays the three orders in front of 255, so the position count is 3 although six
        // entries are stored.
        song.orders = {2, 0, 1, 255, 1, 2};
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        EXPECT_STREQ(m->format_name.get(), format.c_str());
        EXPECT_EQ(m->song_name, nullptr);
        EXPECT_EQ(m->comment, nullptr);
        EXPECT_EQ(m->channel_count, 8);
        EXPECT_EQ(m->initial_speed, 6);
        EXPECT_EQ(m->initial_tempo, 125);
        EXPECT_EQ(m->pattern_count, 3);
        EXPECT_EQ(m->track_count, 24);
        EXPECT_EQ(m->instrument_count, 1);
        EXPECT_EQ(m->position_count, 3);
        // The end mark and what follows it are kept as stored.
        EXPECT_EQ(std::vector<uint8_t>(m->positions, m->positions + 7),
                  (std::vector<uint8_t>{2, 0, 1, 255, 1, 2, 255}));
        // Pattern 2, channel 5 uses track 2 * 8 + 5 = 21: each pattern owns eight tracks of its
        // own.
        EXPECT_EQ(m->patterns[2 * 8 + 5], 21);
        const uint8_t defaults[4] = {0, 255, 255, 0};
        // The left, right, right, left layout repeats over all 32 panning entries, beyond the
        // eight channels the format uses.
        for (int c = 0; c < 32; ++c) EXPECT_EQ(m->channel_panning[c], defaults[c % 4]);
    }
}

TEST_F(S669, AnOrderListWithoutEndMarkPlaysAll128) {
    S669Layout song = small_song();
    // Fills the list completely, so no 255 is there to end it and the count has to come from its
    // capacity.
    song.orders.assign(128, 0);
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->position_count, 128);
}

TEST_F(S669, OrdersNamingMissingPatternsAreDropped) {
    S669Layout song = small_song();
    song.patterns.resize(2);
    // With two patterns, 2 and 200 name nothing and are taken out, which closes the gaps and
    // leaves 1, 0, 1. The 7 stays although it names no pattern, because it lies behind the end
    // mark.
    song.orders = {1, 2, 0, 200, 1, 255, 7};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->position_count, 3);
    EXPECT_EQ(std::vector<uint8_t>(m->positions, m->positions + 6),
              (std::vector<uint8_t>{1, 0, 1, 255, 7, 255}));
}

TEST_F(S669, CellsBecomeOperations) {
    struct Case {
        uint8_t byte0, byte1;
        TrackRow expected;
    };
    // The note is byte0 >> 2 plus 24, the instrument joins the low two bits of byte0 with the high
    // nibble of byte1, and the volume is the low nibble times 4. For 61 2A in hex: 24 + 24 = 48, 1
    // * 16 + 2 = 18 and 10 * 4 = 40. From F8 upwards byte0 holds no note: F8, FB and FE set just
    // the volume, while FC, FD and FF leave the cell empty.
    const std::vector<Case> cases = {
        {0x61, 0x2A, {OP_INSTRUMENT, 18, OP_NOTE, 48, EFFECT_C, 40}},
        {0x00, 0x00, {OP_INSTRUMENT, 0, OP_NOTE, 24, EFFECT_C, 0}},  // volume 0 is written
        {0xF7, 0xFF, {OP_INSTRUMENT, 63, OP_NOTE, 85, EFFECT_C, 60}},
        {0xF8, 0x05, {EFFECT_C, 20}},
        {0xFB, 0xF5, {EFFECT_C, 20}},
        {0xFE, 0x07, {EFFECT_C, 28}},  // the format's volume-only cell
        {0xFC, 0x05, {}},
        {0xFD, 0x05, {}},
        {0xFF, 0x05, {}},
    };
    for (const Case& c : cases) {
        S669Layout song = small_song();
        // The same cell goes on two rows: row 0 shows it behind the opening, row 9 shows it alone.
        // The two effect bytes differ, so a loader that used them would give rows that do not
        // match.
        song.patterns[0].set(0, 2, c.byte0, c.byte1, 0x12);
        song.patterns[0].set(9, 2, c.byte0, c.byte1, 0x34);  // the effect byte is not read
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        const std::vector<TrackRow> rows = track_rows(m->tracks[2]);
        ASSERT_EQ(rows.size(), 64u);
        EXPECT_EQ(rows[0], opening_and(c.expected)) << std::hex << int(c.byte0);
        EXPECT_EQ(rows[9], c.expected) << std::hex << int(c.byte0);
    }
}

TEST_F(S669, EveryTrackOpensWithTempoAndSpeed) {
    S669Layout song = small_song();
    // One note on the last channel shows that the opening also stands on tracks without notes, and
    // that a note on row 1 leaves row 0 as it was. Note 12 comes out as 36 and volume 15 as 60.
    song.patterns[0].set_note(1, 7, 12, 3, 15);
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    for (int c = 0; c < 8; ++c) {
        const std::vector<TrackRow> rows = track_rows(m->tracks[c]);
        ASSERT_EQ(rows.size(), 64u);
        EXPECT_EQ(rows[0], OPENING);
        for (int r = 2; r < 64; ++r) EXPECT_EQ(rows[r], TrackRow{}) << r;
    }
    EXPECT_EQ(track_rows(m->tracks[7])[1], (TrackRow{OP_INSTRUMENT, 3, OP_NOTE, 36, EFFECT_C, 60}));
}

// The break row sets the pattern's length, a break past the 64 stored rows ends it at row 64;
// every track keeps all 64 stored rows.
TEST_F(S669, BreakRowsSetThePatternLength) {
    // The length is the break row plus one, at most 64: 31 gives 32 rows, while 64 and 255 both
    // give 64.
    const std::vector<std::pair<uint8_t, uint16_t>> cases = {
        {63, 64}, {0, 1}, {31, 32}, {64, 64}, {255, 64}};
    for (const auto& [break_row, rows] : cases) {
        S669Layout song = small_song();
        song.patterns.resize(2);
        song.patterns[1].break_row = break_row;
        song.patterns[1].set_note(0, 0, 1, 1, 1);
        song.patterns[1].set_note(40, 0, 2, 2, 2);  // behind most breaks, still stored
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        EXPECT_EQ(m->pattern_rows, (std::vector<uint16_t>{64, rows}));
        // Track 8 is the first channel of pattern 1.
        const std::vector<TrackRow> track = track_rows(m->tracks[8]);
        ASSERT_EQ(track.size(), 64u);
        EXPECT_EQ(track[0], opening_and({OP_INSTRUMENT, 1, OP_NOTE, 25, EFFECT_C, 4}));
        EXPECT_EQ(track[40], (TrackRow{OP_INSTRUMENT, 2, OP_NOTE, 26, EFFECT_C, 8}));
    }
}

TEST_F(S669, SampleRecordsBecomeSamples) {
    struct Case {
        S669SampleLayout stored;
        uint32_t loop_end;
        uint16_t flags;
    };
    // The loop end is limited to the sample length, and the loop flag is set if the start still
    // lies below that end. An end of 6000 becomes 5000 and loops, while 0xFFFFF becomes 5000
    // without a loop. The start 4999 is the last one that can loop, with a single byte.
    const std::vector<Case> cases = {
        {{"s", 5000, 1000, 4000}, 4000, SAMPLE_LOOP},
        {{"s", 5000, 1000, 1000}, 1000, 0},
        {{"s", 5000, 1000, 6000}, 5000, SAMPLE_LOOP},
        {{"s", 5000, 0, 0xFFFFF}, 5000, 0},  // the format's "no loop"
        {{"s", 5000, 4000, 1000}, 1000, 0},
        // A loop starting at or past the end cannot play: the sample plays without it.
        {{"s", 5000, 5000, 6000}, 5000, 0},
        {{"s", 5000, 7000, 9000}, 5000, 0},
        {{"s", 5000, 0xFFFFFFF0, 100}, 100, 0},
        {{"s", 5000, 4999, 9000}, 5000, SAMPLE_LOOP},
    };
    for (const Case& c : cases) {
        S669Layout song = small_song();
        song.samples = {c.stored};
        song.sample_data.assign(5000, 0x80);
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        const SampleInfo& s = m->instruments[0].samples[0];
        const std::string which =
            std::to_string(c.stored.loop_start) + ".." + std::to_string(c.stored.loop_end);
        EXPECT_EQ(s.length, 5000u) << which;
        // The start is kept as stored even where the loop is dropped, so the flag and not the
        // range tells whether a sample loops.
        EXPECT_EQ(s.loop_start, c.stored.loop_start) << which;
        EXPECT_EQ(s.loop_end, c.loop_end) << which;
        EXPECT_EQ(s.flags, c.flags) << which;
        EXPECT_EQ(s.c2spd, 8363);
        EXPECT_EQ(s.volume, 64);
    }
}

TEST_F(S669, SampleDataFollowsThePatternsInInstrumentOrder) {
    S669Layout song = small_song();
    // The middle sample is empty and causes no load, so the second load belongs to the third
    // instrument. The data runs on without a gap: two bytes for the first sample, the next three
    // for the last.
    song.samples = {{"kick", 2, 0, 0xFFFFF}, {"", 0, 0, 0xFFFFF}, {"snare", 3, 0, 0xFFFFF}};
    song.sample_data = {7, 8, 4, 5, 6};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->instruments[2].name.get(), "snare");
    EXPECT_EQ(m->instruments[1].name, nullptr);
    ASSERT_EQ(store_.loads.size(), 2u);
    EXPECT_EQ(store_.loads[0].data, (std::vector<uint8_t>{7, 8}));
    EXPECT_EQ(store_.loads[1].data, (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(store_.loads[1].flags, 0);  // unsigned data
}

TEST_F(S669, DamagedFilesFailWithTheirText) {
    const std::vector<uint8_t> whole = write_s669(small_song());
    // Each cut leaves its part one byte short: the header takes 497 bytes, a sample record 25 and
    // a pattern 1536, which is 64 rows of 8 cells with 3 bytes each.
    const auto cut = [&](std::size_t size) {
        return std::vector<uint8_t>(whole.begin(),
                                    whole.begin() + static_cast<std::ptrdiff_t>(size));
    };
    S669Layout no_patterns = small_song();
    no_patterns.patterns.clear();
    no_patterns.orders.clear();
    S669Layout no_samples = small_song();
    no_samples.samples.clear();
    S669Layout too_many_patterns = small_song();
    // Just the stored count is raised. The expected header error shows that it is refused before
    // the missing patterns are read.
    too_many_patterns.pattern_count = 129;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"header", cut(496), "Error loading header"},
        {"sample record", cut(497 + 24), "Error loading sampleinfo"},
        {"pattern", cut(497 + 25 + 1535), "Error loading pattern"},
        {"no patterns", write_s669(no_patterns), "Error allocating structure"},
        {"no samples", write_s669(no_samples), "Error allocating structure"},
        {"129 patterns", write_s669(too_many_patterns), "Error loading header"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load_bytes(c.bytes), nullptr) << c.what;
        EXPECT_STREQ(last_error, c.error) << c.what;
    }
}

TEST_F(S669, A128PatternFileLoads) {
    S669Layout song = small_song();
    // The highest accepted pattern count, one below the refused 129. Its last pattern is given a
    // break row to show that the final entry is read too: 9 makes 10 rows.
    song.patterns.resize(128);
    song.patterns[127].break_row = 9;
    song.orders = {127};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->track_count, 1024);
    EXPECT_EQ(m->pattern_rows[127], 10);
}

}  // namespace
