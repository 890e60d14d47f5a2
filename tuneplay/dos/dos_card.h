// The card TUNEPLAY.EXE plays on: the first driver whose card answers (the Gravis
// Ultrasound before a Sound Blaster, as the other programs probe), set up for 16-bit
// stereo at 44100 Hz or what the card can do, with the Sound Blaster's ring sized for it.
#pragma once

#include <cstdint>

// False with last_error set when no card answers.
[[nodiscard]] bool dos_card_open(int16_t device);
void dos_card_close();
// "Card    : <name>, <bits> bit <stereo|mono> at <rate> Hz" for a song of `channels`.
void dos_card_print(uint8_t channels);
[[nodiscard]] bool dos_card_is_ultrasound();
// How long what was mixed last takes to be heard: the Sound Blaster's ring; 0 on the
// Ultrasound, which plays its voices itself.
[[nodiscard]] uint32_t dos_card_latency_ms();
// The sample loads that fail for want of room on the card (memory or handles).
[[nodiscard]] bool dos_card_out_of_room(const char* error);

inline constexpr int16_t CARD_FIRST_FOUND = 0;
inline constexpr int16_t CARD_BLASTER = 2;
