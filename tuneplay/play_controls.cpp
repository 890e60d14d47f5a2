/*
 * Turns a key into a pause or a jump in the replay routine, and keeps the pause times from which
 * the played time is worked out.
 */
#include "tuneplay/play_controls.h"

#include "player/playback.h"
#include "tuneplay/play_keys.h"

// Started at 1000, paused from 3000 to 5000 and asked at 6000, this gives 6000 - 1000 - 2000 =
// 3000. During a pause the moment it began stands in for the clock, so the result holds still.
uint32_t PlayControls::played_ms() const {
    const uint32_t now = paused_ ? paused_at_ : clock_ms_();
    return now - started_ - paused_total_;
}

void PlayControls::act_on(int key) {
    const uint16_t order = playback_player().order;
    switch (key) {
        case KEY_PAUSE:
            toggle_pause();
            break;
        case KEY_LEFT:
            playback_goto(order == 0 ? 0 : static_cast<uint16_t>(order - 1));
            break;
        case KEY_RIGHT:
            playback_goto(static_cast<uint16_t>(order + 1));
            break;
        default:
            break;
    }
}

void PlayControls::toggle_pause() {
    const uint32_t now = clock_ms_();
    if (paused_) {
        paused_total_ += now - paused_at_;
    } else {
        paused_at_ = now;
    }
    paused_ = paused_ ? 0 : 1;
    playback_pause(paused_ != 0);
}
