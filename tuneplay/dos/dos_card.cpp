#include "tuneplay/dos/dos_card.h"

#include "modlib/error_texts.h"
#include "platform/platform.h"
#include "sound/driver.h"
#include "tuneplay/card_setup.h"

namespace {

constexpr uint16_t OUTPUT_RATE = 44100;

bool init_with(uint16_t ring) {
    mixing_rate = OUTPUT_RATE;
    mode_flags = MODE_STEREO | MODE_16BIT;
    dma_buffer_size = ring;
    return driver_init() != 0;
}

}  // namespace

bool dos_card_open(int16_t device) {
    card_register_drivers();
    device_number = device;
    if (!init_with(CARD_SMALLEST_RING)) return false;
    if (dos_card_is_ultrasound()) return true;
    // The card's own rate and format are known only now; the ring is sized for them.
    const uint16_t ring = card_ring_bytes();
    if (ring == dma_buffer_size) return true;
    driver_exit();
    return init_with(ring);
}

void dos_card_close() {
    driver_exit();
}

bool dos_card_is_ultrasound() {
    return device_number == CARD_ULTRASOUND_NUMBER;
}

void dos_card_print(uint8_t channels) {
    console_print("Card    : %s, %d bit %s at %lu Hz\n", current_driver->name,
                  (mode_flags & MODE_16BIT) != 0 ? 16 : 8,
                  (mode_flags & MODE_STEREO) != 0 ? "stereo" : "mono",
                  static_cast<unsigned long>(card_output_rate(channels)));
}

uint32_t dos_card_latency_ms() {
    if (dos_card_is_ultrasound()) return 0;
    return uint32_t{dma_buffer_size} * 1000 / (uint32_t{mixing_rate} * card_bytes_per_frame()) + 1;
}

bool dos_card_out_of_room(const char* error) {
    return error == ERROR_TEXTS[ERROR_SAMPLE_TOO_BIG] || error == ERROR_TEXTS[ERROR_OUT_OF_HANDLES];
}
