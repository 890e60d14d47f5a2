// Plays one song on the selected card through the replay routine on the timer, until it
// ends, its time is up, or a key moves on: the part of the player that is the same on the
// virtual PC and on DOS. The host supplies the waiting and the clock.
#pragma once

#include <cstdint>

#include "player/song_view.h"
#include "tuneplay/status_line.h"

enum PlayEnd : uint8_t {
    PLAY_ENDED,     // the song reached its end
    PLAY_TIME_UP,   // the time limit passed
    PLAY_NEXT,      // the listener asked for the next file
    PLAY_PREVIOUS,  // ... for the previous one
    PLAY_QUIT,      // ... to stop ('q', Ctrl-C)
    PLAY_FAILED,    // the song could not be started
};

struct PlayHost {
    // Lets up to `ms` milliseconds pass while the card plays; returns as soon as a key
    // arrives, with the key (play_keys.h), or KEY_NONE.
    int (*wait_key)(uint16_t ms);
    // Milliseconds on the machine's clock, from any start.
    uint32_t (*clock_ms)();
};

struct PlayOptions {
    uint8_t loop;            // play on past the song's end
    uint32_t time_limit_ms;  // stop after this much played time; 0: no limit
    uint32_t length_ms;      // the song's length, for the status line
    uint16_t slice_ms;       // how long one wait lasts: the status's and the end's grain
    StatusStyle status;
};

// The song's samples must have been loaded through the selected driver and the timer
// service installed.
[[nodiscard]] PlayEnd song_play(const SongView& song, const PlayOptions& options,
                                const PlayHost& host);
