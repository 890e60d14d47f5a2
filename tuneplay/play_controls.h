// The keys that steer a playing song without ending it, the same on the host and on DOS:
// the pause key holds the replay routine and the played time with it, and the arrows step
// to the position before or after the one playing.
#pragma once

#include <cstdint>

class PlayControls {
  public:
    // `clock_ms`: milliseconds on the machine's clock, from any start.
    explicit PlayControls(uint32_t (*clock_ms)()) : clock_ms_(clock_ms) {}

    // The played time counts from now.
    void start() { started_ = clock_ms_(); }
    // Milliseconds played since start, the time paused left out.
    [[nodiscard]] uint32_t played_ms() const;
    [[nodiscard]] uint8_t paused() const { return paused_; }
    // Acts on KEY_PAUSE, KEY_LEFT and KEY_RIGHT (play_keys.h); other keys are the caller's.
    void act_on(int key);

  private:
    void toggle_pause();

    uint32_t (*clock_ms_)();
    uint32_t started_ = 0;
    uint32_t paused_at_ = 0;
    uint32_t paused_total_ = 0;
    uint8_t paused_ = 0;
};
