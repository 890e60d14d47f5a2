// The card TUNEPLAY.EXE plays on: the first driver whose card answers (the Gravis
// Ultrasound before a Sound Blaster, as the other programs probe), set up for 16-bit
// stereo at 44100 Hz or what the card can do, with the Sound Blaster's ring sized for it.
#pragma once

#include <cstdint>

// The card's latency, its line for the listener and its refusals for want of room.
#include "tuneplay/card_setup.h"

// False with last_error set when no card answers.
[[nodiscard]] bool dos_card_open(int16_t device);
void dos_card_close();
[[nodiscard]] bool dos_card_is_ultrasound();

inline constexpr int16_t CARD_FIRST_FOUND = 0;
inline constexpr int16_t CARD_BLASTER = CARD_BLASTER_NUMBER;
