/*
 * Checks the MTM loader from the outside: a test fills an MtmLayout, the fixture turns it into
 * file bytes and loads them, and the assertions read the resulting module. Apart from the
 * signature check, the tests start from small_song and change just the fields they are about, so
 * the rest of the file stays loadable. The damaged-file test also hands over raw bytes cut at
 * computed offsets. Two conventions run through the expectations: track 0 of a module is an empty
 * track placed ahead of the stored ones, and a failed load returns null with its reason in
 * last_error.
 */
#include <string>

#include "fixtures/mtm_writer.h"
#include "helpers/track_rows.h"
#include "loader_fixture.h"
#include "loaders/loader_mtm.h"

namespace {

constexpr uint8_t EFFECT_A = OP_PT_EFFECT_0 + 10;

// One sample, one stored track and one pattern naming it on channel 0.
MtmLayout small_song() {
    MtmLayout song;
    song.title = "Little tune";
    // The length of 4 matches the four bytes of sample_data below; a test that changes one has to
    // change the other.
    song.samples = {{"lead", 4, 0, 0, 0, 64, 0}};
    song.tracks.resize(1);
    // Pattern words count stored tracks from 1, so 1 means song.tracks[0] and the three zeros mean
    // the empty track.
    song.patterns = {{1, 0, 0, 0}};
    song.sample_data = {1, 2, 3, 4};
    return song;
}

class Mtm : public LoaderTest {
  protected:
    Mtm() : LoaderTest(loader_mtm) {}
    ModulePtr load(const MtmLayout& song) { return load_bytes(write_mtm(song)); }
};

// Three bytes are enough and whatever follows them is ignored, but the match is case-sensitive and
// a two-byte input is refused.
TEST_F(Mtm, TestAcceptsOnlyTheSignature) {
    const std::vector<std::pair<std::vector<uint8_t>, bool>> cases = {
        {{'M', 'T', 'M'}, true},  {{'M', 'T', 'M', 0x10, 'x'}, true},
        {{'M', 'T', 'X'}, false}, {{'m', 'T', 'M'}, false},
        {{'M', 'T'}, false},
    };
    for (const auto& [bytes, accepted] : cases) {
        EXPECT_EQ(accepts(bytes), accepted) << bytes.size();
    }
}

TEST_F(Mtm, HeaderFieldsReachTheRecord) {
    MtmLayout song = small_song();
    song.last_position = 200;  // more positions than the 128 stored orders
    song.orders = {0, 1, 0};
    song.patterns = {{1, 0, 0, 0}, {0, 1, 0, 0}};
    // The low nibble is the panning and is scaled by 16: 0x17 gives 7 * 16 = 0x70, and the high
    // nibble is dropped.
    song.panning[0] = 0x17;
    song.panning[31] = 0x0F;
    song.comment = "Hi\tthere";
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->song_name.get(), "Little tune");
    EXPECT_STREQ(m->format_name.get(), "MTM");
    EXPECT_STREQ(m->comment.get(), "Hi there");
    EXPECT_EQ(m->channel_count, 4);
    EXPECT_EQ(m->initial_speed, 6);
    EXPECT_EQ(m->initial_tempo, 125);
    EXPECT_EQ(m->pattern_count, 2);
    EXPECT_EQ(m->track_count, 2);
    EXPECT_EQ(m->instrument_count, 1);
    // The header stores the last position, not the count, so 200 becomes 201 positions. Those from
    // index 128 on have no stored order and must read as 0.
    EXPECT_EQ(m->position_count, 201);
    EXPECT_EQ(m->positions[1], 1);
    for (int i = 128; i <= 200; ++i) EXPECT_EQ(m->positions[i], 0) << i;
    EXPECT_EQ(m->channel_panning[0], 0x70);
    EXPECT_EQ(m->channel_panning[31], 0xF0);
    EXPECT_EQ(m->patterns, (std::vector<uint16_t>{1, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(m->pattern_rows, (std::vector<uint16_t>{64, 64}));
}

// A row is three bytes: six bits of pitch, six bits of instrument, four of effect and eight of
// argument. For 0x61 0x2A 0x35 the pitch is 24, stored as note 24 + 24 = 48; the instrument is 1 *
// 16 + 2 = 18, stored zero-based as 17. Pitch 0 and instrument 0 produce no operation. Effect A
// with both nibbles set keeps the upper one, so 0x35 becomes 0x30.
TEST_F(Mtm, RowsBecomeOperations) {
    struct Case {
        uint8_t bytes[3];
        TrackRow expected;
    };
    const std::vector<Case> cases = {
        {{0x61, 0x2A, 0x35}, {OP_INSTRUMENT, 17, OP_NOTE, 48, EFFECT_A, 0x30}},
        {{0x00, 0x0A, 0x05}, {EFFECT_A, 0x05}},  // a downward slide stays
        {{0x00, 0x0A, 0xF0}, {EFFECT_A, 0xF0}},
        {{0x00, 0x00, 0x00}, {}},  // effect 0 with argument 0 is no effect
        {{0x00, 0x00, 0x37}, {OP_PT_EFFECT_0, 0x37}},
        {{0x00, 0x0F, 0x00}, {OP_PT_EFFECT_F, 0x00}},
        {{0xFC, 0x0C, 0x40}, {OP_NOTE, 63 + 24, OP_PT_EFFECT_0 + 0xC, 0x40}},
        {{0x03, 0xF0, 0x00}, {OP_INSTRUMENT, 62}},  // instrument 63, the highest
        {{0x04, 0x10, 0x00}, {OP_INSTRUMENT, 0, OP_NOTE, 25}},
    };
    for (const Case& c : cases) {
        MtmLayout song = small_song();
        // Row 5 starts at byte 15 of the track. The check on row 4 further down catches a decoder
        // that is off by one row.
        std::copy(c.bytes, c.bytes + 3, song.tracks[0].begin() + 5 * 3);
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        const std::vector<TrackRow> rows = track_rows(m->tracks[1]);
        ASSERT_EQ(rows.size(), 64u);
        EXPECT_EQ(rows[5], c.expected) << int(c.bytes[0]) << " " << int(c.bytes[1]);
        EXPECT_EQ(rows[4], TrackRow{});
    }
}

TEST_F(Mtm, TrackZeroIsTheEmptyTrackEvenWithoutStoredTracks) {
    MtmLayout song = small_song();
    song.tracks.clear();
    song.patterns = {{0, 0, 0, 0}};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->track_count, 1);
    // Compared byte for byte instead of through track_rows, so this also fixes how an empty track
    // is encoded.
    EXPECT_EQ(m->tracks[0], (Track{225, 225, 225, 225, 225, 225, 225, 225, 0}));
}

TEST_F(Mtm, PatternsTakeTheStoredTrackNumbers) {
    MtmLayout song = small_song();
    song.channel_count = 2;
    song.tracks.resize(3);
    // Stored track 2 is number 3 in patterns and in the module; its pitch 10 comes out as note 10
    // + 24 = 34.
    mtm_set_row(song.tracks[2], 0, 10, 1, 0, 0);
    // Words for channels beyond the channel count are read and left alone.
    song.patterns = {{3, 2, 1, 1}, {0, 3}};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->track_count, 4);
    EXPECT_EQ(m->patterns, (std::vector<uint16_t>{3, 2, 0, 3}));
    EXPECT_EQ(track_rows(m->tracks[3])[0], (TrackRow{OP_INSTRUMENT, 0, OP_NOTE, 34}));
    // The sample data lies behind the patterns, so a stored sample shows that the loader went on
    // reading at the right place.
    EXPECT_EQ(store_.loads.size(), 1u);
}

TEST_F(Mtm, TrackNumbersPastTheStoredTracksPlayTheEmptyTrack) {
    MtmLayout song = small_song();
    // With one stored track the highest valid number is 1; 2 is the first one past it and 0xFFFF
    // the largest a word can hold.
    song.patterns = {{1, 2, 900, 0xFFFF}};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->patterns, (std::vector<uint16_t>{1, 0, 0, 0}));
}

TEST_F(Mtm, OrdersNamingMissingPatternsAreDropped) {
    MtmLayout song = small_song();
    song.patterns = {{1, 0, 0, 0}, {0, 0, 0, 0}};
    song.orders = {0, 7, 1, 2, 0, 9, 5};
    // Five positions belong to the song: 0, 7, 1, 2, 0. With two patterns, 7 and 2 name nothing,
    // which leaves 0, 1, 0. The 9 behind them is kept although no such pattern exists, because it
    // lies outside the song.
    song.last_position = 4;
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->position_count, 3);
    // The orders behind the song follow as stored.
    EXPECT_EQ(std::vector<uint8_t>(m->positions, m->positions + 6),
              (std::vector<uint8_t>{0, 1, 0, 9, 5, 0}));
}

TEST_F(Mtm, SampleRecordsBecomeSamples) {
    struct Case {
        MtmSampleLayout stored;
        uint32_t length, loop_start, loop_end;
        uint16_t flags;
        uint16_t c2spd;
    };
    // Stored lengths and loop points are bytes, while a 16-bit sample counts frames: 1001, 100 and
    // 901 are halved and rounded down to 500, 50 and 450. Finetune 8 to 15 lies below the 8363 of
    // finetune 0, rising from 7895 to 8280, and 0x19 is treated as 9.
    const std::vector<Case> cases = {
        {{"s", 1001, 100, 901, 0, 64, 1}, 500, 50, 450, SAMPLE_16BIT | SAMPLE_LOOP, 8363},
        {{"s", 100, 10, 12, 0, 64, 0}, 100, 10, 12, 0, 8363},  // a loop of 2 bytes is none
        {{"s", 100, 10, 13, 0, 64, 0}, 100, 10, 13, SAMPLE_LOOP, 8363},
        {{"s", 100, 13, 10, 0, 64, 0}, 100, 13, 10, SAMPLE_LOOP, 8363},  // end below start
        {{"s", 100, 0, 0, 8, 64, 0}, 100, 0, 0, 0, 7895},
        {{"s", 100, 0, 0, 15, 64, 0}, 100, 0, 0, 0, 8280},
        // Above 15 only the finetune nibble counts.
        {{"s", 100, 0, 0, 0x19, 64, 0}, 100, 0, 0, 0, 7941},
    };
    for (const Case& c : cases) {
        MtmLayout song = small_song();
        song.samples = {c.stored};
        song.sample_data.assign(c.stored.length, 0x80);
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        const SampleInfo& s = m->instruments[0].samples[0];
        EXPECT_EQ(s.length, c.length);
        EXPECT_EQ(s.loop_start, c.loop_start);
        EXPECT_EQ(s.loop_end, c.loop_end);
        EXPECT_EQ(s.flags, c.flags) << c.stored.loop_start << ".." << c.stored.loop_end;
        EXPECT_EQ(s.c2spd, c.c2spd) << int(c.stored.finetune);
    }
}

TEST_F(Mtm, SampleDataFollowsTheCommentInInstrumentOrder) {
    MtmLayout song = small_song();
    song.samples = {
        {"one", 3, 0, 0, 0, 40, 0}, {"", 0, 0, 0, 0, 64, 0}, {"three", 2, 0, 0, 0, 70, 0}};
    song.comment = "notes";
    song.sample_data = {1, 2, 3, 9, 8};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->instruments[0].name.get(), "one");
    EXPECT_EQ(m->instruments[1].name, nullptr);
    EXPECT_EQ(m->instruments[2].samples[0].volume, 70);  // unchanged, even above 64
    for (const Instrument& instrument : m->instruments) EXPECT_EQ(instrument.sample_count, 1);
    // The middle sample has length 0 and causes no store call, so the third sample's data is the
    // second load.
    ASSERT_EQ(store_.loads.size(), 2u);
    EXPECT_EQ(store_.loads[0].data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(store_.loads[1].data, (std::vector<uint8_t>{9, 8}));
}

TEST_F(Mtm, DamagedFilesFailWithTheirText) {
    const std::vector<uint8_t> whole = write_mtm(small_song());
    // The header takes 66 bytes and the one sample record 37, so the orders start at 103, the
    // track at 231 and the pattern at 423. The cuts below end one byte before the part they name
    // is complete.
    const std::size_t orders_at = 66 + 37, tracks_at = orders_at + 128;
    const std::size_t patterns_at = tracks_at + 192;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const auto cut = [&](std::size_t size) {
        return std::vector<uint8_t>(whole.begin(), whole.begin() + size);
    };
    MtmLayout no_samples = small_song();
    no_samples.samples.clear();
    MtmLayout wide = small_song();
    wide.channel_count = 33;
    MtmLayout missing_track = small_song();
    // The header now announces two tracks of 192 bytes, but behind the first only the 64 pattern
    // bytes and 4 sample bytes remain.
    missing_track.stored_tracks = 2;
    const std::vector<Case> cases = {
        {"header", cut(65), "Error loading header"},
        {"sample record", cut(66 + 36), "Error loading sampleinfo"},
        {"order list", cut(orders_at + 127), "Error loading header"},
        {"stored track", cut(tracks_at + 191), "Error loading track"},
        {"pattern", cut(patterns_at + 63), "Error loading pattern"},
        {"no samples", write_mtm(no_samples), "Error allocating structure"},
        {"33 channels", write_mtm(wide), "Error loading header"},
        {"track count beyond the file", write_mtm(missing_track), "Error loading track"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load_bytes(c.bytes), nullptr) << c.what;
        EXPECT_STREQ(last_error, c.error) << c.what;
    }
}

TEST_F(Mtm, ThirtyTwoChannelsLoad) {
    MtmLayout song = small_song();
    // The largest accepted channel count, where a pattern's 32 words are all used; 33 is refused
    // in the test above.
    song.channel_count = 32;
    song.patterns = {std::vector<uint16_t>(32, 1)};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->patterns, std::vector<uint16_t>(32, 1));
}

}  // namespace
