// The sound card a song plays on, through the driver layer: the Gravis Ultrasound (the
// card mixes, samples in its memory) or a Sound Blaster (the software mixer, DMA).
#pragma once

#include <cstdint>

// The card's latency, its line for the listener and its refusals for want of room.
#include "tuneplay/card_setup.h"

enum CardDriver : uint8_t {
    CARD_ULTRASOUND,
    CARD_BLASTER,
};

// Selects and starts the card's driver for 16-bit stereo at `rate` Hz (or what the card
// can do). False, with last_error set, when the card does not answer.
[[nodiscard]] bool card_open(CardDriver card, uint16_t rate);
void card_close();
