/*
 * Checks the loader for the older MOD layout with 15 instruments and no signature, together with
 * the decision which of the two MOD loaders gets a file. With no signature to look for, a file is
 * claimed by whether its header is plausible, so the tests change single bytes of a good file and
 * expect it to be refused. `two_pattern_song()` supplies the song, and `write_mod15` or
 * `write_mod` decides the layout it is written in.
 */
#include <gtest/gtest.h>

#include "fixtures/mod_writer.h"
#include "helpers/test_files.h"
#include "loader_fixture.h"
#include "loaders/loader_mod.h"
#include "loaders/loader_mod15.h"

namespace {

// The programs' order: the Protracker loader is asked before the 15-instrument one.
class Mod15Loader : public LoaderTest {
  protected:
    // The second loader is registered first, and the loader registered last is asked first.
    Mod15Loader() : LoaderTest(loader_mod, &loader_mod15) {}
    ModulePtr load(const std::vector<uint8_t>& bytes) { return load_bytes(bytes); }
};

ModSong two_pattern_song() {
    ModSong song;
    song.name = "Oldie";
    song.song_length = 2;
    song.orders[1] = 1;
    song.patterns.assign(2, ModPattern(4));
    // Row 2, channel 3 of pattern 1, which becomes track 1 * 4 + 3 = 7.
    song.patterns[1].at(2, 3) = {428, 15, 0xA, 0x0F};
    return song;
}

TEST_F(Mod15Loader, LoadsFourChannelsAndFifteenInstruments) {
    ModSong song = two_pattern_song();
    song.samples.resize(2);
    // The repeat start counts bytes here: 100, and 50 words later the loop ends at 200.
    song.samples[0] = {"Piano", 150, 0, 48, 100, 50, std::vector<uint8_t>(300, 7)};
    // The same loop would end at 200 here too, but the sample has only 120 bytes, so the end is
    // held at 120.
    song.samples[1] = {"Short", 60, 0, 64, 100, 50, std::vector<uint8_t>(120, 9)};
    ModulePtr m = load(write_mod15(song));
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->format_name.get(), "15-instrument");
    EXPECT_STREQ(m->song_name.get(), "Oldie");
    EXPECT_EQ(m->channel_count, 4);
    EXPECT_EQ(m->instrument_count, 15);
    EXPECT_EQ(m->pattern_count, 2);
    EXPECT_EQ(m->track_count, 8);
    EXPECT_EQ(m->position_count, 2);
    EXPECT_EQ(m->initial_speed, 6);

    const SampleInfo& piano = m->instruments[0].samples[0];
    EXPECT_STREQ(m->instruments[0].name.get(), "Piano");
    EXPECT_EQ(piano.c2spd, 8363);
    EXPECT_EQ(piano.length, 300u);
    EXPECT_EQ(piano.loop_start, 100u);
    EXPECT_EQ(piano.loop_end, 200u);
    EXPECT_EQ(piano.flags, SAMPLE_SIGNED | SAMPLE_LOOP);
    EXPECT_EQ(m->instruments[1].samples[0].loop_end, 120u);

    const uint8_t* row = track_find_row(m->tracks[7].data(), 2);
    ASSERT_NE(row, nullptr);
    // The first byte gives the entry's length of 7, itself included. Instrument 15 is stored as
    // 14, and period 428 is note 48.
    EXPECT_EQ(
        std::vector<uint8_t>(row, row + 7),
        (std::vector<uint8_t>{7, OP_INSTRUMENT, 14, OP_NOTE, 48, OP_PT_EFFECT_0 + 0xA, 0x0F}));

    const uint8_t default_panning[4] = {0, 255, 255, 0};
    EXPECT_TRUE(std::equal(default_panning, default_panning + 4, m->channel_panning));
    // The 13 instruments without data hand nothing to the store.
    ASSERT_EQ(store_.loads.size(), 2u);
    EXPECT_EQ(store_.loads[1].data, std::vector<uint8_t>(120, 9));
}

TEST_F(Mod15Loader, ImplausibleHeadersAreNotClaimed) {
    struct Case {
        const char* what;
        std::size_t offset;
        uint8_t value;
    };
    // The title takes 20 bytes and each sample header 30, with finetune at byte 24 and volume at
    // byte 25. The headers end at 470, so byte 471 is the second one behind them.
    const Case cases[] = {
        {"finetune 3 in the fifth sample", 20 + 4 * 30 + 24, 3},
        {"volume 65 in the last sample", 20 + 14 * 30 + 25, 65},
        {"byte 471 above 127", 471, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = write_mod15(two_pattern_song());
        // The unchanged file has to load first; only then is the changed byte known to cause the
        // refusal.
        ASSERT_NE(load(bytes), nullptr);
        bytes[c.offset] = c.value;
        EXPECT_EQ(load(bytes), nullptr);
        EXPECT_STREQ(last_error, "Unknown module format.");
    }
}

TEST_F(Mod15Loader, ShortFilesFail) {
    std::vector<uint8_t> bytes = write_mod15(two_pattern_song());
    // 600 bytes of header, the first pattern of 1024 and 1000 bytes of the second: the file is
    // claimed, then fails while loading.
    bytes.resize(600 + 1024 + 1000);
    EXPECT_EQ(load(bytes), nullptr);
    EXPECT_STREQ(last_error, "Error loading pattern");

    // One byte less than the header needs, so the loader does not claim the file at all.
    bytes.resize(599);
    EXPECT_EQ(load(bytes), nullptr);
    EXPECT_STREQ(last_error, "Unknown module format.");
}

TEST_F(Mod15Loader, ProtrackerFilesGoToTheProtrackerLoader) {
    ModSong song = two_pattern_song();
    // The same song in the 31-instrument layout carries a signature, and the loader asked first
    // takes it.
    ModulePtr m = load(write_mod(song));
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->format_name.get(), "Protracker");
    EXPECT_EQ(m->instrument_count, 31);
}

}  // namespace
