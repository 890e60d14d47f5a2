// The replay routine: plays a song view tick by tick, as the tracker it came from did, on
// one driver voice per channel. The timer service calls player_timer_routine at the song's
// tempo; tests and the trace drive a Player of their own with player_tick.
#pragma once

#include <cstdint>

#include "player/song_view.h"

struct PlayerSettings {
    uint8_t loop;           // at the song's end start again instead of stopping
    uint8_t drive_voices;   // give each tick's results to the voices (0 for a dry run)
};

// What one channel's voice was given on the last tick.
struct ChannelOutput {
    int16_t note;         // OP_NOTE value held, -1 before any
    int16_t instrument;   // from 0, -1 before any
    uint8_t volume;       // 0..64, 0 once the voice has stopped
    uint8_t panning;      // 0..255
    uint32_t frequency_mhz;  // millihertz
};

// Where the song stands on the last tick.
struct PlayerPosition {
    uint16_t order;
    uint8_t pattern;
    uint16_t row;
    uint16_t frame;  // tick within the row, counting on through a row delay
    uint8_t speed;
    uint8_t tempo;
};
