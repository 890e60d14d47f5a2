/*
 * Builds Farandole files in memory with `write_far`, sends them through the whole loading pipeline
 * and compares the resulting module record, its decoded track rows and the sample bytes that
 * reached the recording store. A test typically takes `small_song()`, changes the field under test
 * and loads the result, so a mismatch points at that field. Sample data lies behind the patterns
 * in the file, which lets a test prove that pattern data was stepped over correctly by checking
 * the sample bytes alone. The last test cuts or alters files and checks the text left in
 * `last_error`.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/far_writer.h"
#include "helpers/track_rows.h"
#include "loader_fixture.h"
#include "loaders/loader_far.h"

namespace {

// Tracks store a Protracker-style effect as one opcode, `OP_PT_EFFECT_0` plus the effect number. C
// carries the volume of a cell and F its speed.
constexpr uint8_t EFFECT_C = OP_PT_EFFECT_0 + 12;
constexpr uint8_t EFFECT_F = OP_PT_EFFECT_0 + 15;
constexpr std::size_t SONG_BLOCK_AT = 98;  // with no song text
// The song block takes 771 bytes, so without a song text the patterns start at 98 + 771 = 869.
constexpr std::size_t PATTERNS_AT = SONG_BLOCK_AT + 771;

// A pattern has `break_byte` + 2 rows: the default 62 gives 64 rows, or 64 * 16 = 1024 cells.
FarPattern empty_pattern(uint8_t break_byte = 62) {
    FarPattern pattern;
    pattern.break_byte = break_byte;
    pattern.cells.resize((break_byte + 2u) * FAR_CHANNELS);
    return pattern;
}

FarSample sample(uint8_t number, const char* name, std::vector<uint8_t> data) {
    FarSample s;
    s.number = number;
    s.name = name;
    s.data = std::move(data);
    return s;
}

// One pattern of 64 empty rows and one sample of four bytes.
FarSong small_song() {
    FarSong song;
    song.song_name = "Farandole song";
    song.orders = {0};
    song.song_length = 1;
    song.patterns = {empty_pattern()};
    song.samples = {sample(0, "drum", {1, 2, 3, 4})};
    return song;
}

class Far : public LoaderTest {
  protected:
    Far() : LoaderTest(loader_far) {}

    ModulePtr load(const FarSong& song) { return load_bytes(write_far(song)); }
    // Row 0 of channel 0 for one cell.
    TrackRow first_row_of(const FarCell& cell) {
        FarSong song = small_song();
        far_set_cell(*song.patterns[0], 0, 0, cell);
        ModulePtr m = load(song);
        // A failed load yields a one-byte row that no expected row equals, so the caller's
        // comparison fails instead of a null module being dereferenced.
        if (m == nullptr) return {0xEE};
        return track_rows(m->tracks[0]).at(0);
    }
};

TEST_F(Far, TestWantsTheFourSignatureBytes) {
    // All four bytes must match and anything behind them is ignored; three matching bytes are too
    // few.
    const std::vector<std::pair<std::vector<uint8_t>, bool>> cases = {
        {{'F', 'A', 'R', 0xFE}, true},  {{'F', 'A', 'R', 0xFE, 0}, true},
        {{'F', 'A', 'R', 0xFF}, false}, {{'F', 'A', 'R', ' '}, false},
        {{'F', 'A', 'R'}, false},
    };
    for (const auto& [bytes, accepted] : cases) {
        EXPECT_EQ(accepts(bytes), accepted) << bytes.size();
    }
}

TEST_F(Far, HeaderFieldsReachTheRecord) {
    FarSong song = small_song();
    song.speed = 5;
    // Only the low four bits count, times 16: 0x0B and 0x1B both give 11 * 16 = 176, and 0x0F
    // gives 240.
    song.panning[0] = 0x0B;
    song.panning[1] = 0x1B;
    song.panning[15] = 0x0F;
    // The tab comes back as a single space in the module's comment.
    song.song_text = "Made\twith care";
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->song_name.get(), "Farandole song");
    EXPECT_STREQ(m->format_name.get(), "Farandole");
    EXPECT_STREQ(m->comment.get(), "Made with care");
    EXPECT_EQ(m->channel_count, 16);
    EXPECT_EQ(m->initial_speed, 5);
    EXPECT_EQ(m->initial_tempo, 88);
    EXPECT_EQ(m->channel_panning[0], 176);
    EXPECT_EQ(m->channel_panning[1], 176);
    EXPECT_EQ(m->channel_panning[15], 240);
    EXPECT_EQ(m->channel_panning[16], 0);  // beyond the 16 channels: the defaults
    EXPECT_EQ(m->channel_panning[17], 255);
    EXPECT_EQ(m->position_count, 1);
    EXPECT_EQ(m->track_count, 16);
}

TEST_F(Far, NoSongTextLeavesNoComment) {
    ModulePtr m = load(small_song());
    ASSERT_NE(m, nullptr) << last_error;
    // The pointer itself is null; it does not point at an empty string.
    EXPECT_EQ(m->comment, nullptr);
}

TEST_F(Far, AbsentPatternsTakeNoRoomAndHaveTwoEmptyRows) {
    FarSong song = small_song();
    // Patterns 1 and 2 are absent. Pattern 3 has 14 + 2 = 16 rows, and its bytes follow directly
    // on those of pattern 0.
    song.patterns = {empty_pattern(), std::nullopt, std::nullopt, empty_pattern(14)};
    far_set_cell(*song.patterns[3], 0, 5, {1, 0, 0, 0});
    song.orders = {0, 3, 1};
    song.song_length = 3;
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->pattern_count, 4);
    // Absent patterns still get their 16 tracks, so a track's index stays pattern * 16 + channel:
    // 16 + 7 below is pattern 1, channel 7.
    EXPECT_EQ(m->track_count, 64);
    EXPECT_EQ(m->pattern_rows, (std::vector<uint16_t>{64, 2, 2, 16}));
    EXPECT_EQ(track_rows(m->tracks[16 + 7]), std::vector<TrackRow>(2));
    // This note is found only if the absent patterns used up no bytes of the file.
    EXPECT_EQ(track_rows(m->tracks[48 + 5]).at(0), (TrackRow{OP_INSTRUMENT, 0, OP_NOTE, 36}));
}

TEST_F(Far, CellsBeyondTheStoredBytesAreEmpty) {
    FarSong song = small_song();
    FarPattern pattern;
    pattern.break_byte = 63;  // 65 rows, of which only row 0 is stored
    // The pattern starts without cells, so setting one in row 0 leaves the other 64 rows without
    // stored bytes.
    far_set_cell(pattern, 0, 0, {2, 1, 0, 0});
    song.patterns = {pattern};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->pattern_rows[0], 65);
    const std::vector<TrackRow> rows = track_rows(m->tracks[0]);
    ASSERT_EQ(rows.size(), 65u);
    EXPECT_EQ(rows[0], (TrackRow{OP_INSTRUMENT, 1, OP_NOTE, 37}));
    EXPECT_EQ(rows[1], TrackRow{});
}

TEST_F(Far, CellsAreTranslated) {
    struct Case {
        FarCell cell;
        TrackRow row;
    };
    // A cell lists note, instrument, volume and effect. Notes gain 35, so 12 becomes 47 and 250
    // wraps to 285 - 256 = 29. Only the low four bits of the volume count, times 4: 0x0F gives 60,
    // 0x38 gives 32, and 0x10 gives no operation because those bits are zero. Effect 0xF4 becomes
    // speed 4, while 0x13 yields nothing. The last case fixes the order within a row: instrument,
    // note, volume, speed.
    const std::vector<Case> cases = {
        {{1, 0, 0, 0}, {OP_INSTRUMENT, 0, OP_NOTE, 36}},
        {{0, 5, 0, 0}, {}},                                 // an instrument without a note
        {{250, 3, 0, 0}, {OP_INSTRUMENT, 3, OP_NOTE, 29}},  // n + 35 in 8 bits
        {{0, 0, 0x0F, 0}, {EFFECT_C, 60}},
        {{0, 0, 0x10, 0}, {}},
        {{0, 0, 0x01, 0}, {EFFECT_C, 4}},
        {{0, 0, 0, 0xF4}, {EFFECT_F, 4}},
        {{0, 0, 0, 0xF0}, {EFFECT_F, 0}},
        {{0, 0, 0, 0x13}, {}},
        {{12, 2, 0x38, 0xF6}, {OP_INSTRUMENT, 2, OP_NOTE, 47, EFFECT_C, 32, EFFECT_F, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(first_row_of(c.cell), c.row) << int(c.cell.note) << " " << int(c.cell.volume);
    }
}

TEST_F(Far, SamplesKeepTheSlotOfTheirNumber) {
    FarSong song = small_song();
    // The lengths and byte values all differ, so data read from the wrong offset or stored under
    // the wrong number would show.
    song.samples = {sample(0, "zero", {1, 1}), sample(1, "one", {2, 2, 2}), sample(2, "two", {3})};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    ASSERT_EQ(m->instrument_count, 3);
    EXPECT_STREQ(m->instruments[2].name.get(), "two");
    ASSERT_EQ(store_.loads.size(), 3u);
    EXPECT_EQ(store_.loads[1].data, (std::vector<uint8_t>{2, 2, 2}));
    EXPECT_EQ(store_.loads[2].data, (std::vector<uint8_t>{3}));
}

// Samples 1 and 5 present: the instrument numbers in the tracks still name them, so the
// table reaches slot 5 and the numbers without a sample are empty instruments.
TEST_F(Far, SampleMapWithGapsKeepsNumbers) {
    FarSong song = small_song();
    song.samples = {sample(1, "one", {1, 1}), sample(5, "five", {5, 5, 5})};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    // The highest number is 5, so the table needs 5 + 1 entries.
    ASSERT_EQ(m->instrument_count, 6);
    EXPECT_EQ(m->instruments[0].sample_count, 0);
    EXPECT_STREQ(m->instruments[1].name.get(), "one");
    EXPECT_EQ(m->instruments[4].sample_count, 0);
    EXPECT_STREQ(m->instruments[5].name.get(), "five");
    // Empty instruments hand nothing to the store, so sample 5 is the second load, not the sixth.
    ASSERT_EQ(store_.loads.size(), 2u);
    EXPECT_EQ(store_.loads[1].data, (std::vector<uint8_t>{5, 5, 5}));
}

TEST_F(Far, SampleHeadersBecomeSamples) {
    FarSong song = small_song();
    FarSample wide = sample(0, "wide", std::vector<uint8_t>(1024, 9));
    wide.loop_start = 400;
    wide.loop_end = 1000;
    // Type 1 marks 16-bit data. The header counts bytes and the record counts sample values, so
    // 1024, 400 and 1000 become 512, 200 and 500.
    wide.type = 1;
    wide.loop_mode = 8;
    FarSample looped = sample(1, "looped", {1, 2, 3});
    looped.loop_mode = 1;
    song.samples = {wide, looped};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    const SampleInfo& s0 = m->instruments[0].samples[0];
    EXPECT_EQ(s0.length, 512u);
    EXPECT_EQ(s0.loop_start, 200u);
    EXPECT_EQ(s0.loop_end, 500u);
    EXPECT_EQ(s0.flags, SAMPLE_SIGNED | SAMPLE_16BIT | SAMPLE_LOOP);
    EXPECT_EQ(s0.volume, 64);
    EXPECT_EQ(s0.c2spd, 8363);
    const SampleInfo& s1 = m->instruments[1].samples[0];
    EXPECT_EQ(s1.flags, SAMPLE_SIGNED | SAMPLE_LOOP);
    // The second header lies 1024 bytes behind the first sample's data.
    EXPECT_EQ(s1.seek_position, s0.seek_position + 1024 + 48);
    // Reading the second sample intact shows that the full 1024 bytes of the first were stepped
    // over, not its halved length.
    EXPECT_EQ(store_.loads[1].data, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(Far, BreakByte255IsCutTo256Rows) {
    FarSong song = small_song();
    // 255 + 2 would be 257 rows, one more than the loader keeps.
    song.patterns = {empty_pattern(255)};
    // Row 255 is the last one kept. The different note in row 256 would show if the wrong row were
    // dropped.
    far_set_cell(*song.patterns[0], 255, 0, {3, 0, 0, 0});
    song.patterns[0]->cells.resize(257 * FAR_CHANNELS);
    far_set_cell(*song.patterns[0], 256, 0, {4, 0, 0, 0});
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->pattern_rows[0], 256);
    const std::vector<TrackRow> rows = track_rows(m->tracks[0]);
    ASSERT_EQ(rows.size(), 256u);
    EXPECT_EQ(rows[255], (TrackRow{OP_INSTRUMENT, 0, OP_NOTE, 38}));
    // The cells past the buffer are stepped over, so the sample is still found.
    EXPECT_EQ(store_.loads.size(), 1u);
}

TEST_F(Far, PatternDataStartsAtTheHeaderLength) {
    FarSong later = small_song();
    // The header claims five bytes more than it has, and five filler bytes inserted at 869 make
    // that true: the patterns now start at 874.
    later.header_length = PATTERNS_AT + 5;
    std::vector<uint8_t> bytes = write_far(later);
    bytes.insert(bytes.begin() + PATTERNS_AT, 5, 0xAA);
    ModulePtr m = load_bytes(bytes);
    ASSERT_NE(m, nullptr) << last_error;
    // The sample lies behind the patterns, so its bytes come out right only if the pattern data
    // was read from the right place.
    EXPECT_EQ(store_.loads.at(0).data, (std::vector<uint8_t>{1, 2, 3, 4}));

    // A header length pointing back into the song block: the data is read behind it.
    FarSong earlier = small_song();
    earlier.header_length = 98;
    m = load(earlier);
    ASSERT_NE(m, nullptr) << last_error;
    // The store keeps the loads of the first module in this test, so the sample of the second one
    // is at index 1.
    EXPECT_EQ(store_.loads.at(1).data, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(Far, DamagedFilesFailWithTheirText) {
    const std::vector<uint8_t> good = write_far(small_song());
    // The pattern takes 2 bytes and then 64 rows of 16 cells at 4 bytes each, 4096 in all, which
    // puts the sample map at 869 + 4098 = 4967.
    const std::size_t map_at = PATTERNS_AT + 2 + 64 * 64;
    // `size` must not exceed the length of `good`, or the range would run past its end.
    auto cut = [&good](std::size_t size) {
        return std::vector<uint8_t>(good.begin(), good.begin() + size);
    };
    FarSong two_bytes = small_song();
    // Both lengths leave no room for a cell: the two bytes before the cells already use up a
    // length of 2.
    two_bytes.patterns[0]->stored_length = 2;
    FarSong one_byte = small_song();
    one_byte.patterns[0]->stored_length = 1;
    FarSong no_patterns = small_song();
    no_patterns.patterns.clear();
    FarSong no_samples = small_song();
    no_samples.samples.clear();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // Apart from the one inside the pattern, each cut is a single byte short of the part it names:
    // 98 bytes of header, 771 of song block, 8 of sample map and 48 of sample header.
    const std::vector<Case> cases = {
        {"short header", cut(97), "Error loading header"},
        {"short song block", cut(SONG_BLOCK_AT + 770), "Error loading header"},
        {"short pattern", cut(PATTERNS_AT + 100), "Error loading pattern"},
        {"pattern length 2", write_far(two_bytes), "Error loading pattern"},
        {"pattern length 1", write_far(one_byte), "Error loading pattern"},
        {"short sample map", cut(map_at + 7), "Error loading header"},
        {"short sample header", cut(map_at + 8 + 47), "Error loading sampleinfo"},
        {"no patterns", write_far(no_patterns), "Error allocating structure"},
        {"no samples", write_far(no_samples), "Error allocating structure"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load_bytes(c.bytes), nullptr) << c.what;
        EXPECT_STREQ(last_error, c.error) << c.what;
    }
}

}  // namespace
