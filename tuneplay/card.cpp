/*
 * Turns the card choice into a device number; anything but CARD_ULTRASOUND selects the Blaster.
 */
#include "tuneplay/card.h"

#include "sound/driver.h"
#include "tuneplay/card_setup.h"

bool card_open(CardDriver card, uint16_t rate) {
    return card_start(card == CARD_ULTRASOUND ? CARD_ULTRASOUND_NUMBER : CARD_BLASTER_NUMBER, rate);
}

void card_close() {
    driver_exit();
}
