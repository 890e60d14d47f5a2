// The playing core's keys on a machine of the test's own: the arrows move through the
// song's positions without ending it early or late, and a pause holds the song while the
// card goes on. Each run is timed on the machine's clock, in deterministic time.
#include "tuneplay/song_play.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>

#include "drivers/gus.h"
#include "emu/core/machine.h"
#include "formats/module_formats.h"
#include "helpers/test_files.h"
#include "programs/tuneplay_songs.h"
#include "sound/timer.h"
#include "tuneplay/card.h"
#include "tuneplay/play_keys.h"
#include "tuneplay/song_file.h"

namespace {

constexpr uint32_t SONG_MS = 23040;  // the eight-channel song: three positions of 7.68 s

// The keys pressed, each at a time (ms) after the song started; what remains is waited out.
std::deque<std::pair<uint32_t, int>> pressed;
emu::Machine* machine = nullptr;
uint32_t started_ms = 0;

uint32_t clock_ms() {
    return static_cast<uint32_t>(emu::to_ns(machine->clock().now()) / 1000000);
}

int wait_key(uint16_t ms) {
    const uint32_t until = clock_ms() + ms;
    if (!pressed.empty() && started_ms + pressed.front().first <= until) {
        machine->run_until(emu::from_ms(started_ms + pressed.front().first));
        const int key = pressed.front().second;
        pressed.pop_front();
        return key;
    }
    machine->run_until(emu::from_ms(until));
    return KEY_NONE;
}

class SongPlay : public ::testing::Test {
  protected:
    SongPlay() : installed_(machine_) {
        machine = &machine_;
        song_path_ = work_.write("eight.mod", eight_channel_mod());
    }
    ~SongPlay() override { machine = nullptr; }
    static void SetUpTestSuite() { register_all_loaders(); }

    emu::MachineConfig config() {
        emu::MachineConfig config = emu::test_config();
        config.cards = {emu::default_card(emu::CardKind::gus)};
        return config;
    }

    // How long the song played, in ms, with these keys.
    uint32_t play_with(std::deque<std::pair<uint32_t, int>> keys, PlayEnd& end) {
        timer_install();
        EXPECT_TRUE(card_open(CARD_ULTRASOUND, 44100));
        uint32_t played = 0;
        {
            const SongFile song(song_path_.string());
            if (!song.loaded()) {
                ADD_FAILURE() << song.error();
                return 0;
            }
            pressed = std::move(keys);
            started_ms = clock_ms();
            const PlayOptions options{0, 0, SONG_MS, 5, STATUS_NONE};
            end = song_play(song.view(), options, PlayHost{wait_key, clock_ms});
            played = clock_ms() - started_ms;
        }
        card_close();
        timer_exit();
        return played;
    }

    TempDir work_;
    std::filesystem::path song_path_;
    emu::Machine machine_{config()};
    PlatformInstall installed_;
};

TEST_F(SongPlay, ArrowsMoveThroughThePositions) {
    struct Case {
        std::deque<std::pair<uint32_t, int>> keys;
        uint32_t played_ms;  // the song's own length, the positions skipped and replayed
    };
    const Case cases[] = {
        {{}, SONG_MS},
        {{{1000, KEY_RIGHT}}, SONG_MS - 7680 + 1000},
        {{{1000, KEY_RIGHT}, {2000, KEY_RIGHT}}, 2000 + 7680},
        {{{1000, KEY_RIGHT}, {2000, KEY_LEFT}}, 2000 + SONG_MS},
        {{{1000, KEY_LEFT}}, 1000 + SONG_MS},  // the first position starts again
        {{{1000, KEY_RIGHT}, {2000, KEY_RIGHT}, {3000, KEY_RIGHT}}, 3000},  // past the end
    };
    for (const Case& c : cases) {
        PlayEnd end = PLAY_FAILED;
        const uint32_t played = play_with(c.keys, end);
        EXPECT_EQ(end, PLAY_ENDED) << c.keys.size();
        // The first tick waits for the timer's next interrupt; the end is seen a wait later.
        EXPECT_NEAR(played, c.played_ms, 100) << c.keys.size() << " keys";
    }
}

TEST_F(SongPlay, APauseHoldsTheSongAndOtherKeysEndIt) {
    PlayEnd end = PLAY_FAILED;
    EXPECT_NEAR(play_with({{1000, KEY_PAUSE}, {4000, KEY_PAUSE}}, end), SONG_MS + 3000, 100);
    EXPECT_EQ(end, PLAY_ENDED);
    for (const auto& [key, expected] :
         {std::pair{KEY_NEXT, PLAY_NEXT}, std::pair{KEY_PREVIOUS, PLAY_PREVIOUS},
          std::pair{KEY_QUIT, PLAY_QUIT}, std::pair{KEY_BREAK, PLAY_QUIT}}) {
        EXPECT_NEAR(play_with({{1000, key}}, end), 1000, 10);
        EXPECT_EQ(end, expected);
    }
}

}  // namespace
