// The sound card a song plays on, through the driver layer: the Gravis Ultrasound (the
// card mixes, samples in its memory) or a Sound Blaster (the software mixer, DMA).
#pragma once

#include <cstdint>

enum CardDriver : uint8_t {
    CARD_ULTRASOUND,
    CARD_BLASTER,
};

// Selects and starts the card's driver for 16-bit stereo at `rate` Hz (or what the card
// can do). False, with last_error set, when the card does not answer.
[[nodiscard]] bool card_open(CardDriver card, uint16_t rate);
void card_close();
// How long the card takes to play what was mixed (the Sound Blaster's ring), in ms.
[[nodiscard]] uint32_t card_latency_ms();
// Prints "Card    : <name>, <bits> bit <stereo|mono> at <rate> Hz", as the driver set it up
// for a song of `channels` channels.
void card_print(uint8_t channels);
// The sample loads that fail on this card for want of room (memory or handles): a song
// that meets one of them may still fit another card.
[[nodiscard]] bool card_out_of_room(const char* error);
