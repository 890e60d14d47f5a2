#include "tuneplay/dos/song_session.h"

#include "platform/dos/console_device.h"
#include "platform/dos/keys.h"
#include "platform/platform.h"
#include "player/playback.h"
#include "sound/driver.h"
#include "tuneplay/dos/dos_card.h"
#include "tuneplay/play_controls.h"

namespace {

constexpr uint32_t MS_PER_SECOND = 1000;
constexpr uint32_t SECONDS_PER_MINUTE = 60;
constexpr uint32_t SLICE_MS = 100;  // how often the status and the song's end are looked at
constexpr uint32_t PLAY_OUT_STEP_MS = 10;

constexpr int KEY_ESCAPE = 0x1B;
constexpr int KEY_CONTROL_C = 0x03;
// The BIOS puts a word of 0 into the keyboard buffer on Ctrl-Break; DOS calls its break
// interrupt only at a later DOS call, which a song playing on may never make.
constexpr int KEY_CONTROL_BREAK = 0x0000;

struct Shown {
    uint16_t order;
    uint16_t row;
    uint32_t seconds;
    uint8_t paused;
};

class Session {
  public:
    Session(const SongView& song, uint32_t length_ms, bool (*break_requested)())
        : song_(song),
          length_ms_(length_ms),
          break_requested_(break_requested),
          in_place_(standard_output_is_console()),
          controls_(clock_ms) {}

    SessionEnd run() {
        if (!playback_start(song_, PlayerSettings{0, 1})) return SESSION_FAILED;
        controls_.start();
        const SessionEnd end = play_until_end();
        // The song's last notes are still in the card's ring: they are let out.
        if (end == SESSION_ENDED) play_out();
        playback_stop();
        if (in_place_ && any_shown_) console_print("\n");
        return end;
    }

  private:
    // The routine no longer services the driver once the song has ended: the ring is
    // refilled (with silence) from here until what was mixed last has been played.
    void play_out() {
        const uint32_t until = clock_ms() + card_latency_ms();
        while (clock_ms() < until && !break_requested_()) {
            (void)key_wait(PLAY_OUT_STEP_MS);
            driver_update();
        }
    }

    SessionEnd play_until_end() {
        while (true) {
            if (!playback_running()) return SESSION_ENDED;
            show_status();
            SessionEnd end = SESSION_ENDED;
            const int key = key_wait(SLICE_MS);
            if (break_requested_()) return SESSION_BREAK;
            if (act_on(key, end)) return end;
        }
    }

    // In a file a line each time the song reaches another position; on the screen one
    // line rewritten in place.
    void show_status() {
        const Player& player = playback_player();
        const Shown now{player.order, player.row, controls_.played_ms() / MS_PER_SECOND,
                        controls_.paused()};
        if (any_shown_ && now.order == shown_.order && now.paused == shown_.paused &&
            (!in_place_ || (now.row == shown_.row && now.seconds == shown_.seconds))) {
            return;
        }
        const uint32_t length = length_ms_ / MS_PER_SECOND;
        if (in_place_) console_print("\r");
        console_print(
            "pos %u/%u  pat %u  row %u/%u  %u:%02u/%u:%02u%s", unsigned{player.order},
            unsigned{song_.position_count}, unsigned{player.pattern}, unsigned{player.row},
            unsigned{player.rows}, static_cast<unsigned>(now.seconds / SECONDS_PER_MINUTE),
            static_cast<unsigned>(now.seconds % SECONDS_PER_MINUTE),
            static_cast<unsigned>(length / SECONDS_PER_MINUTE),
            static_cast<unsigned>(length % SECONDS_PER_MINUTE), now.paused ? "  (paused)" : "");
        // The console has no clear-to-end-of-line without ANSI.SYS: spaces cover a longer
        // line before.
        console_print(in_place_ ? "          " : "\n");
        shown_ = now;
        any_shown_ = true;
    }

    // True, with the end it asks for, for a key that ends the song's play.
    bool act_on(int key, SessionEnd& end) {
        switch (key) {
            case 'q':
            case 'Q':
            case KEY_ESCAPE:
                end = SESSION_QUIT;
                return true;
            case KEY_CONTROL_C:
            case KEY_CONTROL_BREAK:
                end = SESSION_BREAK;
                return true;
            case 'n':
            case 'N':
                end = SESSION_NEXT;
                return true;
            case 'p':
            case 'P':
                end = SESSION_PREVIOUS;
                return true;
            default:
                controls_.act_on(key);
                return false;
        }
    }

    const SongView& song_;
    uint32_t length_ms_;
    bool (*break_requested_)();
    bool in_place_;
    Shown shown_{};
    bool any_shown_ = false;
    PlayControls controls_;
};

}  // namespace

SessionEnd song_session(const SongView& song, uint32_t length_ms, bool (*break_requested)()) {
    Session session(song, length_ms, break_requested);
    return session.run();
}
