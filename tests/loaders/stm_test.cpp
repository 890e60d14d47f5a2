/*
 * Checks how STM bytes become a module record, from detection and header fields to cells,
 * commands, sample placement, failure texts and the order in which loaders are asked. The tests
 * start from small_song(), change the fields under study, turn the layout into bytes with
 * write_stm and load them. They then compare the returned record, last_error, or the sample loads
 * collected in store_. Cell and command cases each build a fresh song and read the result through
 * track_rows, which gives the operations row by row. The last test replaces the registered
 * loaders, so the order of registration matters there.
 */
#include <string>

#include "fixtures/mtm_writer.h"
#include "fixtures/s3m_writer.h"
#include "fixtures/s669_writer.h"
#include "fixtures/stm_writer.h"
#include "helpers/track_rows.h"
#include "loader_fixture.h"
#include "loaders/loader_669.h"
#include "loaders/loader_mtm.h"
#include "loaders/loader_s3m.h"
#include "loaders/loader_stm.h"

namespace {

// Sets the volume. The volume field of a cell and a note cut both produce it, so one row can hold
// it twice.
constexpr uint8_t EFFECT_C = OP_PT_EFFECT_0 + 0xC;

// One sample and one empty pattern played once.
StmLayout small_song() {
    StmLayout song;
    song.title = "Scream song";
    // The values are name, length, loop start, loop end, volume, rate and data. A loop end of
    // 0xFFFF means that the sample does not loop.
    song.samples = {{"bass", 4, 0, 0xFFFF, 64, 8363, {1, 2, 3, 4}}};
    song.orders = {0};
    song.patterns.resize(1);
    return song;
}

// Binds the shared fixture to loader_stm and lets the tests describe songs as layouts instead of
// file offsets.
class Stm : public LoaderTest {
  protected:
    Stm() : LoaderTest(loader_stm) {}
    ModulePtr load(const StmLayout& song) { return load_bytes(write_stm(song)); }
};

// Byte 30 must be 2, and the eight bytes from offset 21 must not spell !SCREAM!. Changing just the
// last character makes the file acceptable again, so a partial match does not count. No other
// content is needed: 31 bytes that are otherwise zero pass.
TEST_F(Stm, TestLooksAtByte30AndTheNameOnly) {
    std::vector<uint8_t> bytes(31, 0);
    bytes[30] = 2;
    EXPECT_TRUE(accepts(bytes));
    EXPECT_TRUE(accepts(write_stm(small_song())));
    bytes[30] = 3;
    EXPECT_FALSE(accepts(bytes));
    bytes[30] = 2;
    std::copy_n("!SCREAM!", 8, bytes.begin() + 21);
    EXPECT_FALSE(accepts(bytes));
    std::copy_n("!SCREAM?", 8, bytes.begin() + 21);
    EXPECT_TRUE(accepts(bytes));
    // Too short to hold byte 30.
    EXPECT_FALSE(accepts(std::vector<uint8_t>(30, 2)));
}

TEST_F(Stm, HeaderFieldsReachTheRecord) {
    StmLayout song = small_song();
    song.patterns.resize(3);
    // The orders differ from the pattern numbering, so a mix-up of the two would show. The fifth
    // position compared below is the zero behind the four used ones.
    song.orders = {2, 0, 1, 1};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->song_name.get(), "Scream song");
    EXPECT_STREQ(m->format_name.get(), "Screamtracker 2");
    EXPECT_EQ(m->comment, nullptr);
    EXPECT_EQ(m->initial_speed, 6);
    EXPECT_EQ(m->initial_tempo, 125);
    EXPECT_EQ(m->channel_count, 4);
    EXPECT_EQ(m->pattern_count, 3);
    EXPECT_EQ(m->track_count, 12);
    EXPECT_EQ(m->instrument_count, 31);
    EXPECT_EQ(m->position_count, 4);
    EXPECT_EQ(std::vector<uint8_t>(m->positions, m->positions + 5),
              (std::vector<uint8_t>{2, 0, 1, 1, 0}));
    // Tracks are numbered pattern by pattern, four channels each, so pattern 2, channel 3 is track
    // 2 * 4 + 3 = 11, the last of the 12.
    EXPECT_EQ(m->patterns[2 * 4 + 3], 11);
    EXPECT_EQ(m->pattern_rows, (std::vector<uint16_t>{64, 64, 64}));
    // All 31 instruments exist with one sample each, although the song fills just the first.
    for (const Instrument& instrument : m->instruments) EXPECT_EQ(instrument.sample_count, 1);
    EXPECT_STREQ(m->instruments[0].name.get(), "bass");
}

TEST_F(Stm, OrderListsEndAtTheMarkOrAfter128) {
    struct Case {
        std::vector<uint8_t> orders;
        std::vector<uint8_t> positions;
    };
    // The value 99 ends the list and is not stored, so a list that begins with it gives a song
    // with no positions. Without the mark, reading stops after 128 entries.
    const std::vector<Case> cases = {
        {{99, 0, 1}, {}},
        {{0, 1, 99, 1}, {0, 1}},
        {{0, 5, 1, 200, 99}, {0, 1}},  // positions naming missing patterns are dropped
        {std::vector<uint8_t>(128, 1), std::vector<uint8_t>(128, 1)},
    };
    for (const Case& c : cases) {
        StmLayout song = small_song();
        // With two patterns, orders 0 and 1 are valid while 5 and 200 are not. Dropping closes the
        // gaps: 0, 5, 1, 200 becomes 0, 1, and position_count counts what is left.
        song.patterns.resize(2);
        song.orders = c.orders;
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        EXPECT_EQ(std::vector<uint8_t>(m->positions, m->positions + m->position_count),
                  c.positions);
        for (int i = m->position_count; i < 256; ++i) EXPECT_EQ(m->positions[i], 0) << i;
    }
}

// A cell is four bytes. The first holds the octave in its high nibble and the note in its low one.
// The second holds the instrument in its upper five bits and the low three bits of the volume. The
// high nibble of the third gives volume bits 3 to 6, its low nibble is the command, and the fourth
// byte is the command's parameter.
TEST_F(Stm, CellsBecomeOperations) {
    struct Case {
        std::array<uint8_t, 4> cell;
        TrackRow expected;
    };
    // Note 0x21 gives 2 * 12 + 1 + 24 = 49. In 0x0D 0x4A the instrument is 0x0D >> 3 = 1, stored
    // as 0, and the volume is 5 + 32 = 37. Volumes above 64 add no operation, which is why 0x01
    // 0x80, volume 65, leaves the note alone in its row.
    const std::vector<Case> cases = {
        {{0x21, 0x01, 0x80, 0x00}, {OP_NOTE, 49}},
        {{0x00, 0x01, 0x80, 0x00}, {OP_NOTE, 24}},
        {{0xFA, 0x01, 0x80, 0x00}, {OP_NOTE, 214}},  // octave 15, computed in 8 bits
        {{0xFE, 0x01, 0x80, 0x00}, {EFFECT_C, 0}},
        {{0xFC, 0x01, 0x80, 0x00}, {EFFECT_C, 0}},
        {{0xFB, 0x01, 0x80, 0x00}, {}},
        {{0xFD, 0x01, 0x80, 0x00}, {}},
        {{0xFF, 0x01, 0x80, 0x00}, {}},  // the empty cell: volume 65
        {{0xFF, 0x0D, 0x4A, 0x07}, {OP_INSTRUMENT, 0, EFFECT_C, 37, OP_PT_EFFECT_0, 0x07}},
        {{0xFF, 0xF8, 0x00, 0x00}, {OP_INSTRUMENT, 30, EFFECT_C, 0}},
        {{0xFF, 0x00, 0x80, 0x00}, {EFFECT_C, 64}},
        {{0xFF, 0x07, 0xF0, 0x00}, {}},  // volume 127
        {{0x30, 0x10, 0x80, 0x00}, {OP_INSTRUMENT, 1, OP_NOTE, 60, EFFECT_C, 64}},
        {{0xFE, 0x08, 0x10, 0x00}, {OP_INSTRUMENT, 0, EFFECT_C, 0, EFFECT_C, 8}},
    };
    for (const Case& c : cases) {
        StmLayout song = small_song();
        song.patterns[0].set(7, 1, c.cell);
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        const std::vector<TrackRow> rows = track_rows(m->tracks[1]);
        ASSERT_EQ(rows.size(), 64u);
        EXPECT_EQ(rows[7], c.expected)
            << std::hex << int(c.cell[0]) << " " << int(c.cell[1]) << " " << int(c.cell[2]);
        // The row above and the same row of the neighbouring channel must stay empty, which pins
        // the cell to row 7 of channel 1.
        EXPECT_EQ(rows[6], TrackRow{});
        EXPECT_EQ(track_rows(m->tracks[0])[7], TrackRow{});
    }
}

TEST_F(Stm, CommandsFollowScreamTrackerLetters) {
    struct Case {
        uint8_t command, info;
        TrackRow expected;
    };
    // Speed takes the high nibble alone, so 0x30 gives 3 and 0x0F gives 0. Commands 11 and 12
    // become two operations: vibrato or tone portamento with parameter 0, then the volume slide
    // with the real parameter. A zero parameter is kept for slides but removes an arpeggio.
    const std::vector<Case> cases = {
        {0, 0x12, {}},
        {1, 0x30, {OP_PT_EFFECT_F, 3}},
        {1, 0x0F, {OP_PT_EFFECT_F, 0}},
        {2, 0x05, {OP_PT_EFFECT_0 + 0xB, 5}},
        {3, 0x20, {OP_PT_EFFECT_0 + 0xD, 0x20}},
        {4, 0x0F, {OP_S3M_VOLUME_SLIDE, 0x0F}},
        {4, 0x00, {OP_S3M_VOLUME_SLIDE, 0x00}},
        {5, 0x11, {OP_S3M_SLIDE_DOWN, 0x11}},
        {6, 0x22, {OP_S3M_SLIDE_UP, 0x22}},
        {7, 0x33, {OP_PT_EFFECT_0 + 3, 0x33}},
        {8, 0x44, {OP_PT_EFFECT_0 + 4, 0x44}},
        {9, 0x55, {OP_S3M_TREMOR, 0x55}},
        {10, 0x37, {OP_PT_EFFECT_0, 0x37}},
        {10, 0x00, {}},
        {11, 0x00, {OP_PT_EFFECT_0 + 4, 0, OP_S3M_VOLUME_SLIDE, 0}},
        {12, 0x0A, {OP_PT_EFFECT_0 + 3, 0, OP_S3M_VOLUME_SLIDE, 0x0A}},
        {13, 0x66, {}},
        {14, 0x66, {}},
        {15, 0x66, {}},
    };
    for (const Case& c : cases) {
        StmLayout song = small_song();
        // Note 0xFF, instrument 0 and volume 65 add nothing of their own, so the row shows the
        // command's operations alone.
        song.patterns[0].set_cell(0, 3, 0xFF, 0, 65, c.command, c.info);
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        EXPECT_EQ(track_rows(m->tracks[3])[0], c.expected) << int(c.command);
    }
}

TEST_F(Stm, SampleHeadersBecomeSamples) {
    struct Case {
        StmSampleLayout stored;
        uint32_t length, loop_end;
        uint16_t flags;
    };
    const uint16_t looped = SAMPLE_SIGNED | SAMPLE_LOOP;
    // The loop flag follows the stored loop end: neither 0xFFFF nor 0 loops. The end is then cut
    // to the sample length, so 3000 becomes 2000 and still loops. A silent sample has length 0 and
    // therefore loop end 0, yet keeps its loop flag. A length of 1 counts as empty.
    const std::vector<Case> cases = {
        {{"s", 2000, 100, 0xFFFF, 64, 8000, {}}, 2000, 2000, SAMPLE_SIGNED},
        {{"s", 2000, 100, 0, 64, 8000, {}}, 2000, 0, SAMPLE_SIGNED},
        {{"s", 2000, 100, 1500, 64, 8000, {}}, 2000, 1500, looped},
        {{"s", 2000, 100, 3000, 64, 8000, {}}, 2000, 2000, looped},
        {{"s", 2000, 100, 1500, 0, 8000, {}}, 0, 0, looped},  // silent: no data
        {{"s", 1, 0, 0xFFFF, 64, 8000, {}}, 0, 0, SAMPLE_SIGNED},
        {{"s", 0xFFFF, 0, 0xFFFE, 64, 8000, {}}, 0xFFFF, 0xFFFE, looped},
    };
    for (const Case& c : cases) {
        StmLayout song = small_song();
        song.samples = {c.stored};
        song.samples[0].data.assign(c.stored.length, 0);
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        const SampleInfo& s = m->instruments[0].samples[0];
        const std::string which =
            std::to_string(c.stored.length) + " " + std::to_string(c.stored.loop_end);
        EXPECT_EQ(s.length, c.length) << which;
        // The loop start is passed on as stored, even when the length has become 0.
        EXPECT_EQ(s.loop_start, c.stored.loop_start) << which;
        EXPECT_EQ(s.loop_end, c.loop_end) << which;
        EXPECT_EQ(s.flags, c.flags) << which;
        EXPECT_EQ(s.c2spd, 8000);
        EXPECT_EQ(s.volume, c.stored.volume);
    }
}

TEST_F(Stm, SamplesLieOn16ByteBoundariesBehindThePatterns) {
    StmLayout song = small_song();
    song.patterns.resize(2);
    song.samples = {
        {"a", 5, 0, 0xFFFF, 64, 8363, {1, 2, 3, 4, 5}},
        {"quiet", 40, 0, 0xFFFF, 0, 8363, {}},  // volume 0 takes no room
        {"one", 1, 0, 0xFFFF, 64, 8363, {}},    // nor does a length of 1
        {"b", 17, 0, 0xFFFF, 64, 8363, std::vector<uint8_t>(17, 9)},
        {"c", 2, 0, 0xFFFF, 64, 8363, {7, 6}},
    };
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    // The header takes 1168 bytes and each pattern 1024, so the data starts at 3216, already a
    // multiple of 16. Five bytes take 16 and seventeen take 32, which puts "c" at first + 16 + 32
    // = first + 48. An empty sample gets the current position without moving it.
    const uint32_t first = 1168 + 2 * 1024;
    const uint32_t expected[] = {first, first + 16, first + 16, first + 16, first + 48, first + 64};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m->instruments[i].samples[0].seek_position, expected[i]) << i;
    }
    // Samples without data are not passed to the store, so the three loads belong to "a", "b" and
    // "c".
    ASSERT_EQ(store_.loads.size(), 3u);
    EXPECT_EQ(store_.loads[0].data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(store_.loads[1].data, std::vector<uint8_t>(17, 9));
    EXPECT_EQ(store_.loads[2].data, (std::vector<uint8_t>{7, 6}));
    EXPECT_EQ(store_.loads[2].flags, SAMPLE_SIGNED);
}

TEST_F(Stm, DamagedFilesFailWithTheirText) {
    const std::vector<uint8_t> whole = write_stm(small_song());
    const auto cut = [&](std::size_t size) {
        return std::vector<uint8_t>(whole.begin(),
                                    whole.begin() + static_cast<std::ptrdiff_t>(size));
    };
    StmLayout no_patterns = small_song();
    no_patterns.patterns.clear();
    StmLayout missing_pattern = small_song();
    // The header claims two patterns while the layout holds one. Without sample bytes there is
    // nothing behind that pattern to read as the second.
    missing_pattern.pattern_count = 2;
    missing_pattern.samples[0].data.clear();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"header", cut(1167), "Error loading header"},
        {"pattern", cut(1168 + 1023), "Error loading pattern"},
        {"no patterns", write_stm(no_patterns), "Error allocating structure"},
        {"pattern count beyond the file", write_stm(missing_pattern), "Error loading pattern"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load_bytes(c.bytes), nullptr) << c.what;
        EXPECT_STREQ(last_error, c.error) << c.what;
    }
}

// The programs ask the Scream Tracker 2 loader before the S3M, 669 and MultiTracker loaders,
// and its test is weak: a file of theirs whose byte 30 is 2 is read as Scream Tracker 2.
TEST_F(Stm, AskedBeforeWeakerClaimsItTakesTheirFiles) {
    // The loader registered last is asked first, so loader_stm has to come at the end to see the
    // files before the others.
    unregister_all_loaders();
    register_loader(loader_mtm);
    register_loader(loader_669);
    register_loader(loader_s3m);
    register_loader(loader_stm);

    MtmLayout mtm;
    mtm.samples.resize(2);  // byte 30 of a MultiTracker file is its sample count
    mtm.patterns = {{0, 0, 0, 0}};
    // The padding makes the file long enough for the other reading, which wants a 1168-byte header
    // and 1024 bytes per pattern.
    mtm.sample_data.assign(6000, 0);
    ModulePtr m = load_bytes(write_mtm(mtm));
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->format_name.get(), "Screamtracker 2");

    // With three samples byte 30 is 3, so the first loader refuses and the file reaches the
    // MultiTracker loader.
    mtm.samples.resize(3);
    m = load_bytes(write_mtm(mtm));
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->format_name.get(), "MTM");

    S669Layout s669;
    s669.samples = {{"x", 0, 0, 0xFFFFF}};
    s669.orders = {0};
    s669.patterns.resize(1);
    // Bytes 30..33 of the file: the version, and one pattern for the other reading.
    s669.message = std::string(28, ' ') + "\x02\x15\x60\x01";
    // Header, sample record and pattern of this 669 file take 497 + 25 + 1536 = 2058 bytes, while
    // the other reading needs 1168 + 1024 = 2192. The 200 extra bytes close that gap.
    s669.sample_data.assign(200, 0);
    m = load_bytes(write_s669(s669));
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->format_name.get(), "Screamtracker 2");

    s669.message.clear();
    m = load_bytes(write_s669(s669));
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->format_name.get(), "669");

    S3mSong s3m;
    s3m.orders = {0};
    s3m.instruments = {{.name = "x"}};
    s3m.patterns.resize(1);
    std::vector<uint8_t> bytes = write_s3m(s3m);
    m = load_bytes(bytes);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->format_name.get(), "Screamtracker 3.xx");
    bytes[30] = 2;  // a reserved byte; read the other way, the file is too short
    // The loader that accepts a file has the final word: when it fails, the load fails with its
    // text, and the S3M loader is not tried.
    EXPECT_EQ(load_bytes(bytes), nullptr);
    EXPECT_STREQ(last_error, "Error loading header");
}

}  // namespace
