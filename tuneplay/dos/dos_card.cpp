/*
 * Starts the card at one fixed rate, shuts its driver down and tells whether the selected driver
 * is the Ultrasound.
 */
#include "tuneplay/dos/dos_card.h"

#include "sound/driver.h"

namespace {

constexpr uint16_t OUTPUT_RATE = 44100;

}  // namespace

bool dos_card_open(int16_t device) {
    return card_start(device, OUTPUT_RATE);
}

void dos_card_close() {
    driver_exit();
}

bool dos_card_is_ultrasound() {
    return device_number == CARD_ULTRASOUND_NUMBER;
}
