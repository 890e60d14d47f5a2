// The voice table through which the application plays samples, and the four operations that
// change it. The drivers read it at every update (the software mixer at every render).
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr uint8_t VOICE_TABLE_SIZE = 32;

struct Voice {
    uint8_t kick;    // set by voice_play; cleared by the driver that starts the sample
    uint8_t active;  // software mixer: the voice is sounding
    uint16_t flags;  // sample flags of the sample being played
    int16_t handle;
    uint32_t start;       // first sample frame to play
    uint32_t size;        // end of the sample, exclusive
    uint32_t loop_start;  // in frames
    uint32_t loop_end;    // in frames, exclusive
    uint32_t frequency;   // playback rate in Hz
    uint8_t volume;       // 0 (silent) to 64 (full)
    uint8_t panning;      // 0 = full left, 255 = full right
    // The rest belongs to the software mixer.
    uint16_t fraction;     // position fraction in 1/65536 of a frame
    uint32_t position;     // integer frame position
    uint32_t increment;    // step per output frame, 16.16 fixed point
    uint16_t left_table;   // volume table of the left (or only) channel: offset in its block
    uint16_t right_table;  // volume table of the right channel
};

extern Voice voices[VOICE_TABLE_SIZE];

// A voice number at or above the size of the table is ignored by all four.
void voice_set_volume(uint8_t voice, uint8_t volume);
void voice_set_frequency(uint8_t voice, uint32_t frequency);
void voice_set_panning(uint8_t voice, uint8_t panning);
void voice_play(uint8_t voice, int16_t handle, uint32_t start, uint32_t size, uint32_t loop_start,
                uint32_t loop_end, uint16_t flags);
