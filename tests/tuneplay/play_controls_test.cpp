// The played time behind the status line and the time limit: it stands still while the
// song is paused, over as many pauses as the listener makes, and across the clock's wrap.
#include "tuneplay/play_controls.h"

#include <gtest/gtest.h>

#include "tuneplay/play_keys.h"

namespace {

uint32_t now_ms = 0;

uint32_t clock_ms() {
    return now_ms;
}

TEST(PlayControls, ThePlayedTimeStandsStillWhilePaused) {
    now_ms = 0xFFFFFF00u;  // 256 ms before the clock wraps
    PlayControls controls(clock_ms);
    controls.start();
    now_ms += 500;
    EXPECT_EQ(controls.played_ms(), 500u);
    controls.act_on(KEY_PAUSE);
    now_ms += 2000;
    EXPECT_EQ(controls.played_ms(), 500u);
    EXPECT_EQ(controls.paused(), 1);
    controls.act_on(KEY_QUIT);  // not one of its keys
    EXPECT_EQ(controls.paused(), 1);
    controls.act_on(KEY_PAUSE);
    now_ms += 200;
    EXPECT_EQ(controls.played_ms(), 700u);
    EXPECT_EQ(controls.paused(), 0);
    controls.act_on(KEY_PAUSE);
    now_ms += 1000;
    controls.act_on(KEY_PAUSE);
    now_ms += 100;
    EXPECT_EQ(controls.played_ms(), 800u);
}

}  // namespace
