/*
 * Checks how 31-instrument MOD files become module records: signature, order table, sample
 * headers, cells and the split of patterns into tracks. `song_with_orders` builds a song with just
 * the patterns its orders need, `write_mod` turns it into bytes, and `row_bytes` picks a single
 * row out of a packed track for comparison. Two tests register loaders anew to see what a refusal
 * by the Protracker loader alone looks like. The last one runs over real modules when a corpus is
 * present.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/mod_writer.h"
#include "helpers/test_files.h"
#include "loader_fixture.h"
#include "loaders/loader_mod.h"
#include "loaders/loader_mod15.h"

namespace {

// The programs' order: the Protracker loader is asked before the 15-instrument one.
class ModLoader : public LoaderTest {
  protected:
    ModLoader() : LoaderTest(loader_mod, &loader_mod15) {}
    ModulePtr load(const std::vector<uint8_t>& bytes) { return load_bytes(bytes); }
};

// One pattern per order up to the highest one named.
ModSong song_with_orders(std::initializer_list<uint8_t> orders, uint8_t channels = 4) {
    ModSong song;
    song.channels = channels;
    song.song_length = static_cast<uint8_t>(orders.size());
    uint8_t highest = 0;
    std::size_t i = 0;
    for (const uint8_t order : orders) {
        song.orders[i++] = order;
        highest = std::max(highest, order);
    }
    for (int p = 0; p <= highest; ++p) song.patterns.emplace_back(channels);
    return song;
}

// The entry that covers the row, with its repeat count masked off.
std::vector<uint8_t> row_bytes(const Track& track, uint16_t row) {
    // The low five bits of an entry's first byte are its length, that byte included; the bits
    // above count repeats. Masking them lets a row compare equal however many identical rows are
    // packed with it.
    const uint8_t* entry = track_find_row(track.data(), row);
    // A missing row gives no bytes at all, which differs from an empty row, whose entry is the
    // single byte 1.
    if (entry == nullptr) return {};
    std::vector<uint8_t> bytes(entry, entry + (entry[0] & 31));
    bytes[0] &= 31;
    return bytes;
}

TEST_F(ModLoader, EverySignatureGivesItsChannelsAndProgram) {
    struct Case {
        const char* signature;
        uint8_t channels;
        const char* format;
    };
    const Case cases[] = {
        {"M.K.", 4, "Protracker"},   {"M!K!", 4, "Protracker"},  {"FLT4", 4, "Startracker"},
        {"4CHN", 4, "Fasttracker"},  {"6CHN", 6, "Fasttracker"}, {"8CHN", 8, "Fasttracker"},
        {"CD81", 8, "Oktalyzer"},    {"OKTA", 8, "Oktalyzer"},   {"16CN", 16, "TakeTracker"},
        {"32CN", 32, "TakeTracker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        ModSong song = song_with_orders({0}, c.channels);
        // The signature alone tells the loader the channel count, so the patterns above were made
        // with the same number.
        song.signature = c.signature;
        song.name = "Tune";
        ModulePtr m = load(write_mod(song));
        ASSERT_NE(m, nullptr) << last_error;
        EXPECT_EQ(m->channel_count, c.channels);
        EXPECT_STREQ(m->format_name.get(), c.format);
        EXPECT_STREQ(m->song_name.get(), "Tune");
        EXPECT_EQ(m->track_count, c.channels);
        EXPECT_EQ(m->initial_speed, 6);
        EXPECT_EQ(m->initial_tempo, 125);
        EXPECT_EQ(m->instrument_count, 31);
    }
}

TEST_F(ModLoader, PatternCountComesFromTheWholeOrderTable) {
    ModulePtr m = load(write_mod(song_with_orders({0, 1, 0})));
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->position_count, 3);
    EXPECT_EQ(m->pattern_count, 2);
    EXPECT_EQ(m->track_count, 8);

    // An unused entry past the song length still counts, and its pattern is read.
    ModSong song = song_with_orders({0});
    // Order 100 lies far behind the song length of 1, yet it raises the pattern count to 21 and
    // the tracks to 21 * 4 = 84.
    song.orders[100] = 20;
    for (int p = 1; p <= 20; ++p) song.patterns.emplace_back(4);
    song.patterns[20].at(5, 2).period = 428;
    m = load(write_mod(song));
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->pattern_count, 21);
    EXPECT_EQ(m->tracks.size(), 84u);
    EXPECT_EQ(row_bytes(m->tracks[20 * 4 + 2], 5), (std::vector<uint8_t>{3, OP_NOTE, 48}));

    // Pattern 20 is now named but no longer in the file, so reading it fails although the song
    // never plays it.
    song.patterns.pop_back();
    EXPECT_EQ(load(write_mod(song)), nullptr);
    EXPECT_STREQ(last_error, "Error loading pattern");
}

TEST_F(ModLoader, SongLengthAbove128LeavesTheExtraPositionsZero) {
    ModSong song = song_with_orders({0, 1});
    song.song_length = 200;
    // All 128 stored entries are 1, so a zero from position 128 on cannot have come from the order
    // table.
    for (std::size_t i = 0; i < 128; ++i) song.orders[i] = 1;
    ModulePtr m = load(write_mod(song));
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->position_count, 200);
    EXPECT_EQ(m->positions[127], 1);
    EXPECT_EQ(m->positions[128], 0);
    EXPECT_EQ(m->positions[199], 0);
}

TEST_F(ModLoader, SampleHeadersBecomeInstruments) {
    ModSong song = song_with_orders({0});
    song.samples.resize(4);
    // Repeat length 1: no loop, yet the loop fields are set.
    song.samples[0] = {"  Lead \x01 ", 50, 3, 40, 10, 1, std::vector<uint8_t>(100, 1)};
    // Repeat start + length beyond the sample: only the end is held inside.
    song.samples[1] = {"Bass", 20, 15, 64, 15, 10, std::vector<uint8_t>(40, 2)};
    // Length 0: nothing handed over, no bytes taken.
    song.samples[2] = {"", 0, 0, 0, 0, 1, {}};
    // Repeat length 2 is the shortest that loops. The volume of 255 lies above the usual maximum
    // of 64.
    song.samples[3] = {"Drum", 2, 8, 255, 0, 2, std::vector<uint8_t>(4, 3)};
    ModulePtr m = load(write_mod(song));
    ASSERT_NE(m, nullptr) << last_error;

    const SampleInfo& lead = m->instruments[0].samples[0];
    // Trailing blanks and control characters are cut off, leading blanks stay.
    EXPECT_STREQ(m->instruments[0].name.get(), "  Lead");
    EXPECT_EQ(lead.name, nullptr);
    // Finetune is a signed four-bit value: 3 raises the rate above 8363, 15 means -1 and gives
    // 8280, and 8 means -8 and gives 7895.
    EXPECT_EQ(lead.c2spd, 8529);
    EXPECT_EQ(lead.volume, 40);
    EXPECT_EQ(lead.length, 100u);
    // Lengths and loop positions are stored in words: start 10 and length 1 become bytes 20 to 22.
    EXPECT_EQ(lead.loop_start, 20u);
    EXPECT_EQ(lead.loop_end, 22u);
    EXPECT_EQ(lead.flags, SAMPLE_SIGNED);
    EXPECT_EQ(lead.panning, 128);

    const SampleInfo& bass = m->instruments[1].samples[0];
    EXPECT_EQ(bass.c2spd, 8280);
    EXPECT_EQ(bass.loop_start, 30u);
    // 15 + 10 words would end at byte 50, but the sample has 40.
    EXPECT_EQ(bass.loop_end, 40u);
    EXPECT_EQ(bass.flags, SAMPLE_SIGNED | SAMPLE_LOOP);

    // A sample without data keeps the handle -1.
    EXPECT_EQ(m->instruments[2].samples[0].handle, -1);
    EXPECT_EQ(m->instruments[3].samples[0].c2spd, 7895);
    EXPECT_EQ(m->instruments[3].samples[0].volume, 255);  // kept as stored
    // The song fills four headers, yet the last of the 31 instruments still has its one sample,
    // only without a name.
    EXPECT_EQ(m->instruments[30].sample_count, 1);
    EXPECT_EQ(m->instruments[30].name, nullptr);

    // The empty third sample is skipped, so the fourth one is load 2.
    ASSERT_EQ(store_.loads.size(), 3u);
    EXPECT_EQ(store_.loads[0].data, std::vector<uint8_t>(100, 1));
    EXPECT_EQ(store_.loads[1].data, std::vector<uint8_t>(40, 2));
    EXPECT_EQ(store_.loads[2].data, std::vector<uint8_t>(4, 3));
    EXPECT_EQ(store_.loads[2].flags, SAMPLE_SIGNED | SAMPLE_LOOP);
}

TEST_F(ModLoader, CellsBecomeTrackOperations) {
    struct Case {
        ModCell cell;
        std::vector<uint8_t> row;
    };
    // Period 428 is note 48 and halving a period raises the note by 12. Periods above the table,
    // such as 4000, take its lowest note, 24, while those below it give none. Each expected row
    // starts with its length, and instruments are stored one lower than in the cell: 17 becomes
    // 16.
    const Case cases[] = {
        {{1712, 0, 0, 0}, {3, OP_NOTE, 24}},
        {{428, 0, 0, 0}, {3, OP_NOTE, 48}},
        {{56, 0, 0, 0}, {3, OP_NOTE, 83}},
        {{1000, 0, 0, 0}, {3, OP_NOTE, 34}},  // between two entries: the higher note
        {{4000, 0, 0, 0}, {3, OP_NOTE, 24}},
        // Below the table: no note, but instrument and effect stay.
        {{40, 17, 0xC, 0x20}, {5, OP_INSTRUMENT, 16, OP_PT_EFFECT_0 + 0xC, 0x20}},
        {{428, 31, 0xF, 6}, {7, OP_INSTRUMENT, 30, OP_NOTE, 48, OP_PT_EFFECT_F, 6}},
        {{0, 0, 0, 0x37}, {3, OP_PT_EFFECT_0, 0x37}},  // arpeggio
        {{0, 0, 0, 0}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.row));
        ModSong song = song_with_orders({0});
        song.patterns[0].at(0, 1) = c.cell;
        ModulePtr m = load(write_mod(song));
        ASSERT_NE(m, nullptr) << last_error;
        EXPECT_EQ(row_bytes(m->tracks[1], 0), c.row);
        // The neighbouring channel must stay empty, so the cell went to its own track only.
        EXPECT_EQ(row_bytes(m->tracks[0], 0), std::vector<uint8_t>{1});
    }
}

TEST_F(ModLoader, ChannelsAreSplitIntoTracksOfSixtyFourRows) {
    ModSong song = song_with_orders({0}, 6);
    song.signature = "6CHN";
    // Each channel gets its own note in the last row, so cells split by a wrong channel count
    // would land in other tracks or rows.
    for (uint32_t channel = 0; channel < 6; ++channel) {
        song.patterns[0].at(63, channel).period =
            protracker_period(static_cast<uint8_t>(40 + channel));
    }
    ModulePtr m = load(write_mod(song));
    ASSERT_NE(m, nullptr) << last_error;
    for (uint8_t channel = 0; channel < 6; ++channel) {
        EXPECT_EQ(track_row_count(m->tracks[channel].data()), 64u);
        EXPECT_EQ(row_bytes(m->tracks[channel], 63),
                  (std::vector<uint8_t>{3, OP_NOTE, static_cast<uint8_t>(40 + channel)}));
    }
}

TEST_F(ModLoader, UnknownSignatureIsLeftToTheFifteenInstrumentLoader) {
    ModSong song = song_with_orders({0});
    song.signature = "M.K!";
    std::vector<uint8_t> bytes = write_mod(song);
    // Both loaders were registered by the fixture. With only the Protracker one left, its refusal
    // ends the search.
    unregister_all_loaders();
    register_loader(loader_mod);
    EXPECT_EQ(load(bytes), nullptr);
    EXPECT_STREQ(last_error, "Unknown module format.");

    // Read as 15-instrument, the 31-instrument headers name patterns the file lacks.
    register_loader(loader_mod15);
    // The same bytes are now claimed by the second loader, so the error changes from an unknown
    // format to a failed pattern.
    EXPECT_EQ(load(bytes), nullptr);
    EXPECT_STREQ(last_error, "Error loading pattern");
}

TEST_F(ModLoader, FileShorterThanTheSignatureIsNotClaimed) {
    std::vector<uint8_t> bytes = write_mod(song_with_orders({0}));
    // The signature occupies bytes 1080 to 1083, so this cut leaves only half of it.
    bytes.resize(1082);
    unregister_all_loaders();
    register_loader(loader_mod);
    EXPECT_EQ(load(bytes), nullptr);
    EXPECT_STREQ(last_error, "Unknown module format.");
}

TEST_F(ModLoader, CorpusModulesLoad) {
    const auto files = corpus_files("mod");
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> bytes = read_file(path);
        // The store collects across loads, so samples of the previous file would otherwise be
        // compared with this one.
        store_.loads.clear();
        ModulePtr m = load(bytes);
        ASSERT_NE(m, nullptr) << last_error;
        // The samples are the file's last bytes, directly after the patterns.
        std::vector<uint8_t> stored;
        // Joined in the order they were loaded, the samples should form one unbroken stretch of
        // the file.
        for (const StoredSample& sample : store_.loads) {
            stored.insert(stored.end(), sample.data.begin(), sample.data.end());
        }
        // The header takes 1084 bytes, and each pattern 64 rows of 4 bytes per channel: one
        // pattern of 4 channels puts the samples at 1084 + 1024 = 2108.
        const std::size_t first_sample = 1084u + m->pattern_count * m->channel_count * 256u;
        ASSERT_GT(stored.size(), 0u);
        // Keeps the comparison below inside the file. Bytes left over behind the last sample are
        // allowed.
        ASSERT_LE(first_sample + stored.size(), bytes.size());
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), bytes.begin() + first_sample));
    }
}

}  // namespace
