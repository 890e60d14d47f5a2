/*
 * Writes MED songs in the MMD0 and MMD1 block formats, loads them through the whole pipeline and
 * checks the module record, the translated track rows and the samples handed to the recording
 * store. Tests start from `small_song()`, whose flag selects the format, and change the blocks,
 * cells, samples or play sequence. Cell translation is tested on a single cell in row 0, while the
 * tests on block shape place notes where a wrong row width would misplace them. Rejected files are
 * recognised by a null module together with `last_error` or, for blocks with too many rows, by a
 * message on standard output.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/med_writer.h"
#include "helpers/track_rows.h"
#include "loader_fixture.h"
#include "loaders/loader_med.h"

namespace {

constexpr uint8_t EFFECT_4 = OP_PT_EFFECT_0 + 4;
constexpr uint8_t EFFECT_A = OP_PT_EFFECT_0 + 10;
constexpr uint8_t EFFECT_C = OP_PT_EFFECT_0 + 12;
constexpr uint8_t EFFECT_D = OP_PT_EFFECT_0 + 13;
constexpr uint8_t EFFECT_F = OP_PT_EFFECT_0 + 15;
constexpr std::size_t SONG_AT = 52;
// The header takes 52 bytes and the song 788, so the sample table starts at 840.
constexpr std::size_t SAMPLE_TABLE_AT = SONG_AT + 788;

// `line` is the number of the last row: 63 gives 64 rows.
MedBlock block(uint16_t tracks, uint16_t line) {
    MedBlock b;
    b.tracks = tracks;
    b.line = line;
    return b;
}

// Loop start and length count words of two bytes; the loaded record holds bytes.
MedSample sample(std::vector<uint8_t> data, uint16_t loop_start = 0, uint16_t loop_length = 0) {
    MedSample s;
    s.data = std::move(data);
    s.loop_start_words = loop_start;
    s.loop_length_words = loop_length;
    return s;
}

// One sample and one block of four tracks and 64 rows.
MedSong small_song(bool mmd1 = false) {
    MedSong song;
    song.mmd1 = mmd1;
    song.samples = {sample({1, 2, 3, 4})};
    song.blocks = {block(4, 63)};
    song.play_sequence = {0};
    return song;
}

class Med : public LoaderTest {
  protected:
    Med() : LoaderTest(loader_med) {}

    ModulePtr load(const MedSong& song) { return load_bytes(write_med(song)); }
    // Row 0 of track 0 for one cell.
    TrackRow first_row_of(bool mmd1, const std::vector<uint8_t>& cell) {
        MedSong song = small_song(mmd1);
        med_set_cell(song.blocks[0], 0, 0, cell);
        ModulePtr m = load(song);
        // This one-byte row equals no expected row, so a failed load shows as a mismatch in the
        // calling test.
        if (m == nullptr) return {0xEE};
        return track_rows(m->tracks[0]).at(0);
    }
};

TEST_F(Med, TestAcceptsBothBlockFormats) {
    // Only the first four bytes are compared, and upper and lower case differ.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"MMD0", true}, {"MMD1xyz", true}, {"MMD2", false}, {"MMD", false}, {"mmd0", false},
    };
    for (const auto& [text, accepted] : cases) {
        EXPECT_EQ(accepts(std::vector<uint8_t>(text.begin(), text.end())), accepted) << text;
    }
}

TEST_F(Med, SongFieldsReachTheRecord) {
    MedSong song = small_song();
    song.blocks = {block(4, 63), block(4, 63)};
    song.play_sequence = {1, 0, 1};
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->format_name.get(), "MED");
    EXPECT_EQ(m->song_name, nullptr);
    EXPECT_EQ(m->comment, nullptr);
    EXPECT_EQ(m->initial_speed, 6);
    EXPECT_EQ(m->initial_tempo, 125);
    EXPECT_EQ(m->pattern_count, 2);
    EXPECT_EQ(m->channel_count, 4);
    EXPECT_EQ(m->track_count, 8);
    ASSERT_EQ(m->position_count, 3);
    // Reads one entry past the three positions, which must have stayed zero.
    EXPECT_EQ(std::vector<uint8_t>(m->positions, m->positions + 4),
              (std::vector<uint8_t>{1, 0, 1, 0}));
    EXPECT_EQ(m->instruments[0].name, nullptr);
}

TEST_F(Med, DefaultTempoIsConverted) {
    // The conversion is tempo * 125 / 33, rounded down: 67 gives 8375 / 33 = 253. 68 would give
    // 257 and is held at 255, and a tempo of 0 gives the default of 125.
    const std::vector<std::pair<uint16_t, uint8_t>> cases = {{33, 125}, {1, 3},     {67, 253},
                                                             {68, 255}, {240, 255}, {0, 125}};
    for (const auto& [tempo, bpm] : cases) {
        MedSong song = small_song();
        song.tempo = tempo;
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        EXPECT_EQ(m->initial_tempo, bpm) << tempo;
    }
}

// Every block is widened to the widest one; the tracks a block does not have are empty.
TEST_F(Med, BlocksAreWidenedToTheWidest) {
    MedSong song = small_song();
    // Three blocks of 8 channels after widening make 24 tracks, and block b starts at track b * 8.
    song.blocks = {block(4, 63), block(8, 127), block(6, 15)};
    med_set_cell(song.blocks[0], 0, 3, mmd0_cell(1, 0, 0, 0));
    med_set_cell(song.blocks[1], 127, 7, mmd0_cell(2, 0, 0, 0));
    // Finding this note in row 1 depends on stepping over row 0 by the 6 tracks stored in the
    // file, not by the widened 8.
    med_set_cell(song.blocks[2], 1, 5, mmd0_cell(3, 0, 0, 0));
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->channel_count, 8);
    EXPECT_EQ(m->track_count, 24);
    EXPECT_EQ(m->pattern_rows, (std::vector<uint16_t>{64, 128, 16}));
    EXPECT_EQ(track_rows(m->tracks[3]).at(0), (TrackRow{OP_NOTE, 36}));
    // The added tracks are real tracks with the block's 64 rows, each of them empty.
    for (int c = 4; c < 8; ++c) EXPECT_EQ(track_rows(m->tracks[c]), std::vector<TrackRow>(64)) << c;
    EXPECT_EQ(track_rows(m->tracks[8 + 7]).at(127), (TrackRow{OP_NOTE, 37}));
    EXPECT_EQ(track_rows(m->tracks[16 + 5]).at(1), (TrackRow{OP_NOTE, 38}));
    EXPECT_EQ(track_rows(m->tracks[16 + 6]), std::vector<TrackRow>(16));
}

TEST_F(Med, Mmd1LinesUpTo255Load) {
    MedSong song = small_song(true);
    song.blocks = {block(2, 255)};
    med_set_cell(song.blocks[0], 255, 1, mmd1_cell(13, 0, 0, 0));
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->pattern_rows[0], 256);
    EXPECT_EQ(track_rows(m->tracks[1]).at(255), (TrackRow{OP_NOTE, 36}));
}

TEST_F(Med, Mmd1LinesAbove255AreReportedOnStandardOutput) {
    MedSong song = small_song(true);
    song.blocks = {block(2, 63), block(2, 256)};
    // Capturing has to start before the load, because the message is printed while the blocks are
    // read.
    testing::internal::CaptureStdout();
    EXPECT_EQ(load(song), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't load patterns > 256 rows\n");
    // This failure leaves no error text behind, so a caller sees only the null module.
    EXPECT_EQ(last_error, nullptr);
}

TEST_F(Med, CellsOfBothFormatsAreTranslated) {
    struct Case {
        bool mmd1;
        std::vector<uint8_t> cell;
        TrackRow row;
    };
    // MMD0 packs a cell into three bytes. In 0x8D the low six bits are note 13, stored as 13 + 35
    // = 48; bit 7 adds 16 to the 3 in the upper half of the second byte, and instrument 19 is
    // stored as 18. Bit 6 adds 32, so 0x41 0x10 names instrument 33. MMD1 has a byte for each
    // field and adds 23 to the note: 0xFF is cut to 127 and gives 150, its instrument to 63,
    // stored as 62, and command 0xF3 to 3. An instrument without a note is kept.
    const std::vector<Case> cases = {
        {false, {0x8D, 0x3C, 0x20}, {OP_INSTRUMENT, 18, OP_NOTE, 48, EFFECT_C, 0x20}},
        {false, {0x41, 0x10, 0x00}, {OP_INSTRUMENT, 32, OP_NOTE, 36}},
        {false, {0x00, 0x00, 0x00}, {}},
        {true, {13, 0, 0, 0}, {OP_NOTE, 36}},
        {true, {0xFF, 0xFF, 0xF3, 0x05}, {OP_INSTRUMENT, 62, OP_NOTE, 150, OP_PT_EFFECT_0 + 3, 5}},
        {true, {0, 5, 0, 0}, {OP_INSTRUMENT, 4}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(first_row_of(cases[i].mmd1, cases[i].cell), cases[i].row) << "case " << i;
    }
}

TEST_F(Med, CommandsAreTranslated) {
    struct Case {
        uint8_t command, argument;
        TrackRow row;
    };
    // Command 0 needs an argument to produce anything. Command 5 swaps the two halves of its
    // argument, 0x37 to 0x73, and command D becomes effect A. Command 9 passes up to 0x20 as a
    // speed and is dropped at 0x21. Command F depends on its argument: 0 ends the pattern, 6 and
    // 10 stay speeds, 11 to 240 are tempos converted like the song's own, so 11 gives 1375 / 33 =
    // 41, and 255 silences the note with volume 0.
    const std::vector<Case> cases = {
        {0x0, 0x00, {}},
        {0x0, 0x37, {OP_PT_EFFECT_0, 0x37}},
        {0x3, 0x10, {OP_PT_EFFECT_0 + 3, 0x10}},
        {0x5, 0x37, {EFFECT_4, 0x73}},
        {0x6, 0x37, {}},
        {0x7, 0x37, {}},
        {0x8, 0x37, {}},
        {0x9, 0x20, {EFFECT_F, 0x20}},
        {0x9, 0x21, {}},
        {0xA, 0x21, {EFFECT_A, 0x21}},
        {0xB, 0x02, {OP_PT_EFFECT_0 + 11, 0x02}},
        {0xC, 0x40, {EFFECT_C, 0x40}},
        {0xD, 0x0F, {EFFECT_A, 0x0F}},
        {0xE, 0x0F, {}},
        {0xF, 0, {EFFECT_D, 0}},
        {0xF, 6, {EFFECT_F, 6}},
        {0xF, 10, {EFFECT_F, 10}},
        {0xF, 11, {EFFECT_F, 41}},
        {0xF, 33, {EFFECT_F, 125}},
        {0xF, 67, {EFFECT_F, 253}},
        {0xF, 68, {EFFECT_F, 255}},  // faster than a byte holds: the fastest it holds
        {0xF, 240, {EFFECT_F, 255}},
        {0xF, 245, {}},
        {0xF, 255, {EFFECT_C, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(first_row_of(true, mmd1_cell(0, 0, c.command, c.argument)), c.row)
            << int(c.command) << " " << int(c.argument);
    }
}

TEST_F(Med, SamplesTakeTheirLoopsFromTheSong) {
    MedSong song = small_song();
    // A loop of one word is no loop, one of two words is. The record gets the positions either
    // way, 200 to 202 and 200 to 204, and they are not held inside these very short samples.
    song.samples = {sample({1, 2, 3}, 100, 1), sample({4, 5}, 100, 2), sample({6})};
    // With this length in its header the sample is kept as an instrument of length 0, and nothing
    // of it goes to the store, hence two loads for three instruments.
    song.samples[2].stored_length = 0x4D4D4430;
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    ASSERT_EQ(m->instrument_count, 3);
    const SampleInfo& s0 = m->instruments[0].samples[0];
    EXPECT_EQ(s0.length, 3u);
    EXPECT_EQ(s0.loop_start, 200u);
    EXPECT_EQ(s0.loop_end, 202u);
    EXPECT_EQ(s0.flags, SAMPLE_SIGNED);
    EXPECT_EQ(s0.c2spd, 8363);
    EXPECT_EQ(s0.volume, 64);
    EXPECT_EQ(m->instruments[1].samples[0].flags, SAMPLE_SIGNED | SAMPLE_LOOP);
    EXPECT_EQ(m->instruments[1].samples[0].loop_end, 204u);
    EXPECT_EQ(m->instruments[2].samples[0].length, 0u);
    ASSERT_EQ(store_.loads.size(), 2u);
    EXPECT_EQ(store_.loads[0].data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(store_.loads[1].data, (std::vector<uint8_t>{4, 5}));
}

// The song block has loop entries for 63 samples and no cell can name a 64th.
TEST_F(Med, SamplesBeyond63AreLeftOut) {
    MedSong song = small_song();
    // This makes 70 samples, and each added one holds its own index as its only byte. The last of
    // the 63 kept is index 62, so its data names it.
    for (int i = 1; i < 70; ++i) song.samples.push_back(sample({static_cast<uint8_t>(i)}));
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->instrument_count, 63);
    EXPECT_EQ(store_.loads.back().data, (std::vector<uint8_t>{62}));
}

// The record holds 32 channels: the tracks beyond are read past, not kept.
TEST_F(Med, TracksBeyond32AreLeftOut) {
    MedSong song = small_song(true);
    song.blocks = {block(40, 3)};
    med_set_cell(song.blocks[0], 0, 31, mmd1_cell(1, 0, 0, 0));
    med_set_cell(song.blocks[0], 0, 39, mmd1_cell(2, 0, 0, 0));
    // Row 1 comes out right only if the eight surplus cells of row 0 were read past. Its note 3
    // becomes 3 + 23 = 26.
    med_set_cell(song.blocks[0], 1, 0, mmd1_cell(3, 0, 0, 0));
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->channel_count, 32);
    EXPECT_EQ(track_rows(m->tracks[31]).at(0), (TrackRow{OP_NOTE, 24}));
    EXPECT_EQ(track_rows(m->tracks[0]).at(1), (TrackRow{OP_NOTE, 26}));
}

TEST_F(Med, PlaySequenceIsCutTo256AndToTheBlocks) {
    MedSong song = small_song();
    song.play_sequence.assign(256, 0);
    // The song claims 400 positions, and the record takes 256.
    song.song_length = 400;
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->position_count, 256);

    // There is only block 0, so the position naming block 3 is dropped and two remain.
    song.play_sequence = {0, 3, 0};
    // Removes the length of 400 set above, which would otherwise carry over into the second file.
    song.song_length.reset();
    m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->position_count, 2);
}

TEST_F(Med, DamagedFilesFailWithTheirText) {
    const std::vector<uint8_t> good = write_med(small_song());
    auto cut = [&good](std::size_t size) {
        return std::vector<uint8_t>(good.begin(), good.begin() + size);
    };
    std::vector<uint8_t> sample_past_end = good;
    // The offsets are stored with the highest byte first, so this one byte raises the first of
    // them to at least 0x7F000000.
    sample_past_end[SAMPLE_TABLE_AT] = 0x7F;  // the sample header lies far behind the end
    MedSong no_samples = small_song();
    no_samples.samples.clear();
    MedSong no_blocks = small_song();
    no_blocks.blocks.clear();
    // Without blocks the sequence has nothing left to name, so it is emptied too and the missing
    // blocks are the only cause of failure.
    no_blocks.play_sequence.clear();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // Each table of `good` has a single entry of four bytes, and the cuts at + 3 leave it one byte
    // short. Its last four bytes are the sample's data, so taking away five also removes the last
    // byte of the sample header.
    const std::vector<Case> cases = {
        {"short header", cut(51), "Error loading header"},
        {"short song", cut(SONG_AT + 787), "Error loading header"},
        {"short sample table", cut(SAMPLE_TABLE_AT + 3), "Error loading header"},
        {"short block table", cut(SAMPLE_TABLE_AT + 4 + 3), "Error loading header"},
        {"short sample header", cut(good.size() - 5), "Error loading sampleinfo"},
        {"sample header past the end", sample_past_end, "Error loading sampleinfo"},
        {"no samples", write_med(no_samples), "Error allocating structure"},
        {"no blocks", write_med(no_blocks), "Error allocating structure"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load_bytes(c.bytes), nullptr) << c.what;
        EXPECT_STREQ(last_error, c.error) << c.what;
    }
}

}  // namespace
