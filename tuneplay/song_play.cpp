/*
 * Starts the replay routine on a song and then polls it: each round checks for the song's end and
 * the time limit, shows the status and waits up to one slice for a key. Keys that end the play are
 * handled here and the rest go to PlayControls, whose played time, with pauses left out, serves
 * both the limit and the status. Session keeps references to the song, options and host, so these
 * must outlive it.
 */
#include "tuneplay/song_play.h"

#include "player/playback.h"
#include "sound/driver.h"
#include "tuneplay/card_setup.h"
#include "tuneplay/play_controls.h"
#include "tuneplay/play_keys.h"

namespace {

// The longest wait between two refills of the ring while the last notes play out.
constexpr uint32_t PLAY_OUT_STEP_MS = 10;

class Session {
  public:
    Session(const SongView& song, const PlayOptions& options, const PlayHost& host)
        : song_(song),
          options_(options),
          host_(host),
          status_(options.status),
          controls_(host.clock_ms) {}

    // A failed start returns before there is anything to stop. A key or the time limit skips the
    // play-out, so leaving a song does not wait for the ring to empty.
    PlayEnd run() {
        if (!playback_start(song_, PlayerSettings{options_.loop, 1})) return PLAY_FAILED;
        controls_.start();
        const PlayEnd end = play_until_end();
        // The song's last notes are still in the card's ring: they are let out.
        if (end == PLAY_ENDED) play_out();
        playback_stop();
        status_.finish();
        return end;
    }

  private:
    // The routine no longer services the driver once the song has ended: the ring is
    // refilled (with silence) from here until what was mixed last has been played.
    void play_out() {
        const uint32_t until = host_.clock_ms() + card_latency_ms();
        for (uint32_t now = host_.clock_ms(); now < until; now = host_.clock_ms()) {
            const uint32_t wait = until - now < PLAY_OUT_STEP_MS ? until - now : PLAY_OUT_STEP_MS;
            // Ctrl-C ends the play-out early; other keys are read and dropped, and the loop goes
            // on to the same end time.
            if (host_.wait_key(static_cast<uint16_t>(wait)) == KEY_BREAK) return;
            driver_update();
        }
    }

    PlayEnd play_until_end() {
        while (true) {
            if (!playback_running()) return PLAY_ENDED;
            const uint32_t played = controls_.played_ms();
            if (options_.time_limit_ms != 0 && played >= options_.time_limit_ms)
                return PLAY_TIME_UP;
            show_status(played);
            uint32_t slice = options_.slice_ms;
            // The last wait is cut to what the limit leaves: with a limit of 60000 ms, 59970
            // played and a slice of 50, it lasts 30 ms. The check above has returned if played
            // reached the limit, so the subtraction cannot go below zero. In a pause the played
            // time stands still and the full slice is used.
            if (options_.time_limit_ms != 0 && !controls_.paused() &&
                options_.time_limit_ms - played < slice)
                slice = options_.time_limit_ms - played;
            PlayEnd end = PLAY_ENDED;
            if (act_on(host_.wait_key(static_cast<uint16_t>(slice)), end)) return end;
        }
    }

    void show_status(uint32_t played) {
        const Player& player = playback_player();
        status_.show(StatusShown{player.order, player.pattern, player.row, player.rows,
                                 song_.position_count, played, options_.length_ms,
                                 controls_.paused()});
    }

    // True, with the end it asks for, for a key that ends the song's play.
    bool act_on(int key, PlayEnd& end) {
        switch (key) {
            case KEY_QUIT:
            case KEY_BREAK:
                end = PLAY_QUIT;
                return true;
            case KEY_NEXT:
                end = PLAY_NEXT;
                return true;
            case KEY_PREVIOUS:
                end = PLAY_PREVIOUS;
                return true;
            default:
                controls_.act_on(key);
                return false;
        }
    }

    const SongView& song_;
    const PlayOptions& options_;
    const PlayHost& host_;
    StatusLine status_;
    PlayControls controls_;
};

}  // namespace

PlayEnd song_play(const SongView& song, const PlayOptions& options, const PlayHost& host) {
    Session session(song, options, host);
    return session.run();
}
