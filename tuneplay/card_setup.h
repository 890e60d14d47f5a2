// What the host's and the DOS player's card code both need: the driver set, the Sound
// Blaster's ring sized for the card's format, and the rate the card really plays at.
#pragma once

#include <cstdint>

// Registered Sound Blaster first, so the Ultrasound is number 1 as in the other programs.
inline constexpr int16_t CARD_ULTRASOUND_NUMBER = 1;
// The ring a driver starts with, before its own rate and format are known.
inline constexpr uint32_t CARD_SMALLEST_RING = 1024;

void card_register_drivers();
// Bytes of one sample frame in the driver's mode (8 or 16 bit, mono or stereo).
[[nodiscard]] uint16_t card_bytes_per_frame();
// The ring that outlasts the longest gap between two updates at the driver's rate and mode.
[[nodiscard]] uint16_t card_ring_bytes();
// The Ultrasound's output rate follows from a song's active voices, not from the mixing
// rate, which only the software mixer uses.
[[nodiscard]] uint32_t card_output_rate(uint8_t channels);
