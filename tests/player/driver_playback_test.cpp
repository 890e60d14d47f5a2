// A song on a card: its samples go to the Gravis Ultrasound's memory while it loads (or the
// load fails, naming the sample that did not fit, with nothing left on the card), and the
// timer service plays it on the card's voices.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drivers/gus_machine.h"
#include "fixtures/mod_writer.h"
#include "formats/module_formats.h"
#include "modlib/loader.h"
#include "player/playback.h"
#include "songview/driver_store.h"
#include "songview/module_song_view.h"
#include "sound/timer.h"

namespace {

ModSample sample_of(uint16_t words, uint8_t seed) {
    ModSample sample;
    sample.length_words = words;
    sample.repeat_start = 0;
    sample.repeat_length = words;
    for (uint32_t i = 0; i < 2u * words; ++i) sample.data.push_back(static_cast<uint8_t>(i * seed));
    return sample;
}

// Channel 0 plays sample 1, channel 1 sample 2; row 1 sets tempo 150.
std::vector<uint8_t> two_sample_song(uint16_t words) {
    ModSong song;
    song.patterns.emplace_back(4);
    song.patterns[0].at(0, 0) = ModCell{428, 1, 0, 0};
    song.patterns[0].at(0, 1) = ModCell{214, 2, 0, 0};
    song.patterns[0].at(1, 2) = ModCell{0, 0, 0xF, 150};
    song.samples = {sample_of(words, 3), sample_of(words, 7)};
    return write_mod(song);
}

class DriverPlayback : public ::testing::Test {
  protected:
    explicit DriverPlayback(uint32_t card_kib = 1024) : pc(GusSetup{.memory_kib = card_kib}) {
        unregister_all_loaders();
        register_all_loaders();
        driver_register(&driver_gus);
        voice_count = 4;
        EXPECT_EQ(driver_init(), 1);
    }
    ~DriverPlayback() override {
        store.reset();
        driver_exit();
    }

    ModulePtr load(const std::vector<uint8_t>& bytes) {
        path = files.write("song" + std::to_string(++loads) + ".mod", bytes).string();
        store->load_from(path.c_str());
        return load_module(path.c_str(), &hints);
    }

    TempDir files;
    PlaybackHints hints;
    GusMachine pc;
    std::unique_ptr<DriverSampleStore> store = std::make_unique<DriverSampleStore>();
    std::string path;
    int loads = 0;
};

TEST_F(DriverPlayback, TheSongsSamplesGoToTheCard) {
    const std::vector<uint8_t> bytes = two_sample_song(500);
    const ModulePtr module = load(bytes);
    ASSERT_NE(module, nullptr) << last_error;
    for (uint8_t i = 0; i < 2; ++i) {
        const int16_t handle = module->instruments[i].samples[0].handle;
        ASSERT_GE(handle, 0);
        const ModSample expected = sample_of(500, i == 0 ? 3 : 7);
        EXPECT_EQ(pc.card_bytes(gus_state().sample_address[handle], 1000), expected.data);
    }
}

TEST_F(DriverPlayback, TheTimerPlaysTheSongOnTheVoices) {
    const ModulePtr module = load(two_sample_song(500));
    ASSERT_NE(module, nullptr) << last_error;
    const ModuleSongView song(*module, hints);
    timer_install();
    ASSERT_TRUE(playback_start(song.view(), PlayerSettings{0, 1}));
    pc.run_ms(200);
    const Player& player = playback_player();
    EXPECT_GE(player.tick, 6u);  // 50 ticks a second at tempo 125
    EXPECT_EQ(voices[0].frequency, 8287u);
    EXPECT_EQ(voices[1].frequency, 16574u);
    EXPECT_EQ(voices[0].volume, 64);
    EXPECT_EQ(pc.gf1().voice(0).frequency != 0, true);
    // Row 1 set tempo 150: the slot fires 60 times a second from then on.
    bool found = false;
    for (int16_t slot = 0; slot < TIMER_SLOT_COUNT; ++slot) {
        found = found || timer_slot(slot).period == 149147625u / (150u * 50u);
    }
    EXPECT_TRUE(found);
    playback_stop();
    timer_exit();
    EXPECT_FALSE(playback_running());
}

class SmallCard : public DriverPlayback {
  protected:
    SmallCard() : DriverPlayback(256) {}
};

TEST_F(SmallCard, ASongThatDoesNotFitNamesTheSampleAndLeavesNothingLoaded) {
    // Two samples of 100000 bytes leave too little of a 256 KiB card for a third.
    ModSong song;
    song.patterns.emplace_back(4);
    song.samples = {sample_of(50000, 1), sample_of(50000, 2), sample_of(35000, 3)};
    EXPECT_EQ(load(write_mod(song)), nullptr);
    ASSERT_NE(last_error, nullptr);
    EXPECT_STREQ(last_error,
                 "Sample 1 of instrument 3 (70000 bytes) does not fit the sound device: Sample "
                 "too big, out of memory");
    // What was loaded before the failure is gone again: a song that fits loads, and once it
    // is freed, another as large loads too.
    EXPECT_NE(load(two_sample_song(60000)), nullptr) << last_error;
    EXPECT_NE(load(two_sample_song(60000)), nullptr) << last_error;
}

}  // namespace
