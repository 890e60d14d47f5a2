/*
 * Checks how ULT files become module records, including the differences between format versions 1
 * to 4. Most tests take small_song(), alter some fields, write it with write_ult and load it, then
 * inspect the record, last_error or the sample loads gathered in store_. Tracks are built as raw
 * event streams, so tests can place a repeat anywhere, even across the end of a track. Effect
 * cases go through first_row_of, which loads one event and returns the operations of its row.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/ult_writer.h"
#include "helpers/track_rows.h"
#include "loader_fixture.h"
#include "loaders/loader_ult.h"

namespace {

constexpr uint8_t EFFECT_0 = OP_PT_EFFECT_0;
constexpr uint8_t EFFECT_8 = OP_PT_EFFECT_0 + 8;
constexpr uint8_t EFFECT_C = OP_PT_EFFECT_0 + 12;

// One channel, one pattern of empty rows, one sample of four bytes.
UltSong small_song(char version = '4') {
    UltSong song;
    song.version = version;
    song.title = "Ultra song";
    // The values are name, loop start, loop end, size start, size end, volume, flags and rate. The
    // length is the difference of the two sizes, here 4 - 0.
    song.samples = {{"piano", 0, 0, 0, 4, 128, 0, 22050}};
    song.orders = {0};
    song.tracks = {ult_empty_track()};
    song.sample_data = {1, 2, 3, 4};
    return song;
}

// A track whose row 0 holds the given event and whose other 63 rows are empty.
std::vector<uint8_t> track_with_first_row(const UltEvent& event) {
    std::vector<uint8_t> track = ult_event(event);
    const std::vector<uint8_t> rest = ult_repeat(63, UltEvent{});
    track.insert(track.end(), rest.begin(), rest.end());
    return track;
}

// Binds the shared fixture to loader_ult and adds two ways in: a whole song, or a single event.
class Ult : public LoaderTest {
  protected:
    Ult() : LoaderTest(loader_ult) {}

    ModulePtr load(const UltSong& song) { return load_bytes(write_ult(song)); }
    // The operations of row 0 of the only track, for one event.
    TrackRow first_row_of(const UltEvent& event) {
        UltSong song = small_song();
        song.tracks = {track_with_first_row(event)};
        ModulePtr m = load(song);
        // The expected rows hold operation and argument pairs or nothing, so a single byte equals
        // none of them and a failed load shows up as a mismatch.
        if (m == nullptr) return {0xEE};
        return track_rows(m->tracks[0]).at(0);
    }
};

// Fourteen fixed characters and one more byte are needed. The digit itself is not judged here:
// V000 and V009 are accepted, and it is the load that turns unsupported versions away.
TEST_F(Ult, TestLooksAtTheSignatureOnly) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"MAS_UTrack_V004", true},  {"MAS_UTrack_V000", true}, {"MAS_UTrack_V009", true},
        {"MAS_UTrack_V01", false},  {"MAS_UTrack_V00", false},  // 15 bytes are needed
        {"mas_UTrack_V004", false},
    };
    for (const auto& [text, accepted] : cases) {
        EXPECT_EQ(accepts(std::vector<uint8_t>(text.begin(), text.end())), accepted) << text;
    }
}

TEST_F(Ult, VersionDigitSelectsTheFormatText) {
    const std::vector<std::pair<char, const char*>> cases = {{'1', "Ultra Tracker V1.3"},
                                                             {'2', "Ultra Tracker V1.4"},
                                                             {'3', "Ultra Tracker V1.5"},
                                                             {'4', "Ultra Tracker V1.6"}};
    for (const auto& [version, text] : cases) {
        ModulePtr m = load(small_song(version));
        ASSERT_NE(m, nullptr) << version << ": " << last_error;
        EXPECT_STREQ(m->format_name.get(), text);
        // Just version 4 sample records carry a rate. For the older ones the loader fills in 8363,
        // whatever the song layout says.
        EXPECT_EQ(m->instruments[0].samples[0].c2spd, version == '4' ? 22050 : 8363) << version;
    }
}

TEST_F(Ult, UnsupportedVersionIsReportedOnStandardOutput) {
    // These are the digits just below and just above the supported range.
    for (char version : {'0', '5'}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(load(small_song(version)), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "This version is not yet supported\n");
        // This failure sets no error text, so a caller sees a null module together with a null
        // last_error.
        EXPECT_EQ(last_error, nullptr);
    }
}

TEST_F(Ult, HeaderFieldsReachTheRecord) {
    UltSong song = small_song();
    song.comment_lines = {"First line", "Second\tline"};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->song_name.get(), "Ultra song");
    // Comment lines are 32 characters wide and are joined without line breaks. "First line" has 10
    // characters and is followed by 22 spaces, and the tab in the second line has turned into a
    // space.
    EXPECT_EQ(std::string(m->comment.get()),
              "First line" + std::string(22, ' ') + "Second line" + std::string(21, ' '));
    EXPECT_EQ(m->initial_speed, 6);
    EXPECT_EQ(m->initial_tempo, 125);
    EXPECT_EQ(m->channel_count, 1);
    EXPECT_EQ(m->pattern_count, 1);
    EXPECT_EQ(m->position_count, 1);
    EXPECT_EQ(m->pattern_rows[0], 64);
    EXPECT_EQ(track_rows(m->tracks[0]), std::vector<TrackRow>(64));
}

TEST_F(Ult, CommentLineCountAbove127IsALongComment) {
    UltSong song = small_song();
    // The count is one byte, and 130 would be negative if it were read as signed. All 130 lines of
    // 32 characters must arrive, 4160 in total.
    song.comment_lines.assign(130, "x");
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(std::string(m->comment.get()).size(), 130u * 32);
}

TEST_F(Ult, OrderListWithoutEndMarkHas256Positions) {
    UltSong song = small_song();
    // A full list leaves no room for an end mark, and the resulting count of 256 does not fit in
    // one byte.
    song.orders.assign(256, 0);
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->position_count, 256);
}

TEST_F(Ult, OrdersNamingMissingPatternsAreDropped) {
    UltSong song = small_song();
    song.patterns = 2;
    song.tracks = {ult_empty_track(), ult_empty_track()};
    // Two patterns exist, so 7 and 2 are dropped and the rest move up: 1, 0, 1. The entries behind
    // them read as 0.
    song.orders = {1, 7, 0, 2, 1};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    ASSERT_EQ(m->position_count, 3);
    EXPECT_EQ(std::vector<uint8_t>(m->positions, m->positions + 5),
              (std::vector<uint8_t>{1, 0, 1, 0, 0}));
}

TEST_F(Ult, TracksAreStoredChannelByChannel) {
    UltSong song = small_song();
    song.channels = 2;
    song.patterns = 3;
    song.tracks.clear();
    // The t-th stream in the file carries note t + 1 on its first row.
    for (uint8_t t = 0; t < 6; ++t) song.tracks.push_back(track_with_first_row({uint8_t(t + 1)}));
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->track_count, 6);
    // The file holds all patterns of channel 0, then all of channel 1, while the table runs
    // pattern by pattern. The entry for pattern p, channel c is c * 3 + p: pattern 1, channel 1 is
    // stream 4.
    EXPECT_EQ(m->patterns, (std::vector<uint16_t>{0, 3, 1, 4, 2, 5}));
    for (uint8_t t = 0; t < 6; ++t) {
        // Stored notes start at 1 and are raised by 23, so stream t with note t + 1 gives t + 24.
        EXPECT_EQ(track_rows(m->tracks[t]).at(0), (TrackRow{OP_NOTE, uint8_t(t + 24)})) << int(t);
    }
}

TEST_F(Ult, RepeatedEventFillsItsRows) {
    UltSong song = small_song();
    // 252 marks a repeat and 4 is its count; the five event bytes follow. Note 0x31 is 49 and
    // becomes 49 + 23 = 72, and instrument 2 becomes index 1. The effect byte 0xC0 holds effect C,
    // with the last byte as its argument, 0x80 / 4 = 0x20, and effect 0 with argument 0x10.
    song.tracks = {{252, 4, 0x31, 0x02, 0xC0, 0x10, 0x80}};
    // Four rows are filled by the repeat, so 60 more complete the track.
    const std::vector<uint8_t> rest = ult_repeat(60, UltEvent{});
    song.tracks[0].insert(song.tracks[0].end(), rest.begin(), rest.end());
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    const std::vector<TrackRow> rows = track_rows(m->tracks[0]);
    ASSERT_EQ(rows.size(), 64u);
    const TrackRow event = {OP_INSTRUMENT, 1, OP_NOTE, 72, EFFECT_C, 0x20, EFFECT_0, 0x10};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(rows[r], event) << r;
    EXPECT_EQ(rows[4], TrackRow{});
}

// A repeat that runs past row 64 is read whole: the next track follows it in the file,
// and the rows beyond the pattern are not kept.
TEST_F(Ult, RepeatPastTheLastRowIsCutToThePattern) {
    UltSong song = small_song();
    song.channels = 2;
    // The first two streams together form track 0: 60 empty rows, then ten repeats for rows 60 to
    // 69. Six of those fall past the end. The third stream must start track 1 afresh, with note 9
    // giving 32.
    song.tracks = {ult_repeat(60, UltEvent{}), ult_repeat(10, {5}), track_with_first_row({9})};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    const std::vector<TrackRow> first = track_rows(m->tracks[0]);
    ASSERT_EQ(first.size(), 64u);
    EXPECT_EQ(first[59], TrackRow{});
    EXPECT_EQ(first[60], (TrackRow{OP_NOTE, 28}));
    EXPECT_EQ(first[63], (TrackRow{OP_NOTE, 28}));
    EXPECT_EQ(track_rows(m->tracks[1]).at(0), (TrackRow{OP_NOTE, 32}));
}

TEST_F(Ult, EffectsAreTranslated) {
    struct Case {
        uint8_t effects, argument2, argument1;
        TrackRow row;
    };
    // The high nibble of the effect byte goes with argument1 and is emitted first; the low nibble
    // goes with argument2. Effect B becomes effect 8 with the argument times 15 in 8 bits, so 17
    // gives 255 and 18 gives 270 - 256 = 14. Volumes are divided by 4, 0xFF giving 0x3F. Effect 0
    // with argument 0 vanishes, but effect D with 0 stays.
    const std::vector<Case> cases = {
        {0xB0, 0, 1, {EFFECT_8, 15}},
        {0xB0, 0, 15, {EFFECT_8, 225}},
        {0xB0, 0, 17, {EFFECT_8, 255}},
        {0xB0, 0, 18, {EFFECT_8, 14}},
        {0x0C, 0xFF, 0, {EFFECT_C, 0x3F}},
        {0xA3, 0x20, 0x04, {OP_PT_EFFECT_0 + 10, 0x04, OP_PT_EFFECT_0 + 3, 0x20}},
        {0xDF, 0x06, 0x00, {OP_PT_EFFECT_0 + 13, 0x00, OP_PT_EFFECT_0 + 15, 0x06}},
        {0x00, 0x00, 0x00, {}},
        {0x00, 0x37, 0x00, {EFFECT_0, 0x37}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(first_row_of({0, 0, c.effects, c.argument2, c.argument1}), c.row)
            << std::hex << int(c.effects);
    }
}

TEST_F(Ult, SampleRecordsBecomeSamples) {
    UltSong song = small_song();
    // Sizes count sample frames: 3000 - 1000 = 2000 frames, which take 4000 bytes in 16 bits. Loop
    // points count bytes and are halved, 200 and 1200 becoming 100 and 600. Volume is divided by
    // 4, so 255 gives 63 and 3 gives 0.
    song.samples = {{"16-bit", 200, 1200, 1000, 3000, 255, 4 | 8, 8000},
                    {"plain", 0, 0, 10, 13, 3, 0, 9000}};
    song.sample_data.assign(4000 + 3, 7);
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    ASSERT_EQ(m->instrument_count, 2);
    const SampleInfo& wide = m->instruments[0].samples[0];
    EXPECT_STREQ(m->instruments[0].name.get(), "16-bit");
    EXPECT_EQ(wide.length, 2000u);
    EXPECT_EQ(wide.loop_start, 100u);
    EXPECT_EQ(wide.loop_end, 600u);
    EXPECT_EQ(wide.volume, 63);
    EXPECT_EQ(wide.flags, SAMPLE_SIGNED | SAMPLE_LOOP | SAMPLE_16BIT);
    EXPECT_EQ(wide.seek_position, 0u);
    const SampleInfo& plain = m->instruments[1].samples[0];
    EXPECT_EQ(plain.length, 3u);
    EXPECT_EQ(plain.volume, 0);
    EXPECT_EQ(plain.flags, SAMPLE_SIGNED);
    EXPECT_EQ(plain.c2spd, 9000);
    // The data follows the tracks, one sample after the other.
    ASSERT_EQ(store_.loads.size(), 2u);
    EXPECT_EQ(store_.loads[0].data.size(), 4000u);
    EXPECT_EQ(store_.loads[1].data.size(), 3u);
}

TEST_F(Ult, PanningTableOfVersions3And4) {
    for (char version : {'2', '3', '4'}) {
        UltSong song = small_song(version);
        song.channels = 3;
        song.tracks.assign(3, ult_empty_track());
        // A stored value is multiplied by 16 in 8 bits: 0x0F gives 240, and 0x1B gives 432 - 256 =
        // 176. Version 2 has no such table and keeps the defaults, as does the fourth channel,
        // which the song does not use.
        song.panning = {0x00, 0x0F, 0x1B};
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        const std::vector<uint8_t> expected = version == '2' ? std::vector<uint8_t>{0, 255, 255, 0}
                                                             : std::vector<uint8_t>{0, 240, 176, 0};
        EXPECT_EQ(std::vector<uint8_t>(m->channel_panning, m->channel_panning + 4), expected)
            << version;
    }
}

TEST_F(Ult, DamagedFilesFailWithTheirText) {
    const std::vector<uint8_t> good = write_ult(small_song('1'));
    // The first 48 bytes hold the signature, the title and the comment line count; one byte for
    // the sample count follows.
    const std::size_t sample_record_at = 48 + 1;
    // A version 1 sample record takes 64 bytes. The 256 orders and the channel and pattern bytes
    // follow, and there is no panning table before the tracks.
    const std::size_t tracks_at = sample_record_at + 64 + 256 + 2;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    auto cut = [&good](std::size_t size) {
        return std::vector<uint8_t>(good.begin(), good.begin() + size);
    };
    UltSong zero_count = small_song('1');
    // A repeat of zero rows would not move the track forward, so it is refused.
    zero_count.tracks = {{252, 0, 0, 0, 0, 0, 0}};
    UltSong no_channels = small_song('1');
    no_channels.channels = 0;  // stored as 255, which wraps to 0 channels
    UltSong too_many_channels = small_song('1');
    too_many_channels.channels = 33;
    UltSong no_samples = small_song('1');
    no_samples.samples.clear();
    const std::vector<Case> cases = {
        {"short header", cut(47), "Error loading header"},
        {"no sample count", cut(48), "Error loading header"},
        {"short sample record", cut(sample_record_at + 63), "Error loading sampleinfo"},
        {"inside an event", cut(tracks_at + 6), "Error loading track"},
        {"no tracks", cut(tracks_at), "Error loading track"},
        {"repeat count 0", write_ult(zero_count), "Error loading track"},
        {"channel byte 255", write_ult(no_channels), "Error allocating structure"},
        {"33 channels", write_ult(too_many_channels), "Error loading header"},
        {"no samples", write_ult(no_samples), "Error allocating structure"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load_bytes(c.bytes), nullptr) << c.what;
        EXPECT_STREQ(last_error, c.error) << c.what;
    }
}

}  // namespace
