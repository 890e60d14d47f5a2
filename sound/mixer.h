// The software mixer: keeps samples as 8-bit signed bytes (in EMS when there is a driver,
// else in conventional memory) and mixes the voice table into one PCM stream for cards that
// play a single digital stream.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int16_t MIXER_SLOT_COUNT = 160;
constexpr uint16_t MIXER_CHUNK_FRAMES = 1800;

// Allocates the 8-bit output table (once); 0 with last_error set when there is no memory
// for it.
[[nodiscard]] int16_t mixer_init();
// Frees the 8-bit output table.
void mixer_exit();
// Builds the tables for the current voice_count and mode_flags.
void mixer_start();
void mixer_stop();

// Stores `length` samples read from the file's current position; the loop points are not
// needed here. Returns the slot number, or -1 with last_error set.
[[nodiscard]] int16_t mixer_sample_load(int16_t file, uint32_t length, uint32_t loop_start,
                                        uint32_t loop_end, uint16_t flags);
void mixer_sample_unload(int16_t handle);

// Fills the destination with whole frames in the format of mode_flags and returns the number
// of bytes written.
[[nodiscard]] uint16_t mixer_render(FarPtr destination, uint16_t byte_count);

// Bytes per output frame for mode_flags.
[[nodiscard]] uint16_t mixer_frame_bytes(uint16_t mode);
