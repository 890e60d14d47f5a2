#include "tuneplay/dos/song_session.h"

#include "platform/dos/console_device.h"
#include "platform/dos/keys.h"
#include "player/playback.h"
#include "sound/driver.h"
#include "tuneplay/dos/dos_card.h"
#include "tuneplay/play_controls.h"
#include "tuneplay/status_line.h"

namespace {

constexpr uint32_t SLICE_MS = 100;  // how often the status and the song's end are looked at
constexpr uint32_t PLAY_OUT_STEP_MS = 10;

constexpr int KEY_ESCAPE = 0x1B;
constexpr int KEY_CONTROL_C = 0x03;
// The BIOS puts a word of 0 into the keyboard buffer on Ctrl-Break; DOS calls its break
// interrupt only at a later DOS call, which a song playing on may never make.
constexpr int KEY_CONTROL_BREAK = 0x0000;

class Session {
  public:
    Session(const SongView& song, uint32_t length_ms, bool (*break_requested)())
        : song_(song),
          length_ms_(length_ms),
          break_requested_(break_requested),
          status_(standard_output_is_console() ? STATUS_IN_PLACE : STATUS_LINES),
          controls_(clock_ms) {}

    SessionEnd run() {
        if (!playback_start(song_, PlayerSettings{0, 1})) return SESSION_FAILED;
        controls_.start();
        const SessionEnd end = play_until_end();
        // The song's last notes are still in the card's ring: they are let out.
        if (end == SESSION_ENDED) play_out();
        playback_stop();
        status_.finish();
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

    void show_status() {
        const Player& player = playback_player();
        status_.show(StatusShown{player.order, player.pattern, player.row, player.rows,
                                 song_.position_count, controls_.played_ms(), length_ms_,
                                 controls_.paused()});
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
    StatusLine status_;
    PlayControls controls_;
};

}  // namespace

SessionEnd song_session(const SongView& song, uint32_t length_ms, bool (*break_requested)()) {
    Session session(song, length_ms, break_requested);
    return session.run();
}
