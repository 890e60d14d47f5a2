// What the host's and the DOS player's card code both need: the driver set, the card
// started with the Sound Blaster's ring sized for its format, the rate the card really plays
// at, and how the player reports and waits out the card.
#pragma once

#include <cstdint>

// Registered Sound Blaster first, so the Ultrasound is number 1 as in the other programs.
inline constexpr int16_t CARD_ULTRASOUND_NUMBER = 1;
inline constexpr int16_t CARD_BLASTER_NUMBER = 2;
// The ring a driver starts with, before its own rate and format are known.
inline constexpr uint32_t CARD_SMALLEST_RING = 1024;

void card_register_drivers();
// Starts driver `device` (0: the first whose card answers) for 16-bit stereo at `rate` Hz
// or what the card can do. False, with last_error set, when the card does not answer.
[[nodiscard]] bool card_start(int16_t device, uint16_t rate);
// Bytes of one sample frame in the driver's mode (8 or 16 bit, mono or stereo).
[[nodiscard]] uint16_t card_bytes_per_frame();
// The ring that outlasts the longest gap between two updates at the driver's rate and mode.
[[nodiscard]] uint16_t card_ring_bytes();
// The Ultrasound's output rate follows from a song's active voices, not from the mixing
// rate, which only the software mixer uses.
[[nodiscard]] uint32_t card_output_rate(uint8_t channels);
// How long the card takes to play what was mixed, in ms: the Sound Blaster's ring; 0 on the
// Ultrasound, which plays its voices itself.
[[nodiscard]] uint32_t card_latency_ms();
// Prints "Card    : <name>, <bits> bit <stereo|mono> at <rate> Hz", as the driver set it up
// for a song of `channels` channels.
void card_print(uint8_t channels);
// The sample loads that fail on this card for want of room (memory or handles): a song
// that meets one of them may still fit another card.
[[nodiscard]] bool card_out_of_room(const char* error);
