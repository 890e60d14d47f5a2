#include "tuneplay/card_setup.h"

#include "drivers/gus.h"
#include "drivers/sb.h"
#include "modlib/error_texts.h"
#include "platform/platform.h"
#include "sound/driver.h"

namespace {

// The mixer fills the stretch of the ring the card has just played, so what it mixes is
// heard a ring later; the ring must outlast the longest gap between two updates, one tick
// (78 ms at the slowest tempo, 32), and stay short enough that a key is heard soon.
constexpr uint32_t RING_MS = 100;
constexpr uint32_t LARGEST_RING = 65532;
constexpr uint32_t GUS_FEWEST_VOICES = 14;
constexpr uint32_t GUS_VOICE_CLOCK = 617400;  // Hz times active voices

bool registered = false;

bool init_with(uint16_t rate, uint16_t ring) {
    mixing_rate = rate;
    mode_flags = MODE_STEREO | MODE_16BIT;
    dma_buffer_size = ring;
    return driver_init() != 0;
}

}  // namespace

void card_register_drivers() {
    if (registered) return;
    driver_register(&driver_sb);
    driver_register(&driver_gus);
    registered = true;
}

bool card_start(int16_t device, uint16_t rate) {
    card_register_drivers();
    device_number = device;
    if (!init_with(rate, CARD_SMALLEST_RING)) return false;
    if (device_number == CARD_ULTRASOUND_NUMBER) return true;
    // The card's own rate and format are known only now; the ring is sized for them.
    const uint16_t ring = card_ring_bytes();
    if (ring == dma_buffer_size) return true;
    driver_exit();
    return init_with(rate, ring);
}

uint16_t card_bytes_per_frame() {
    return static_cast<uint16_t>(((mode_flags & MODE_16BIT) != 0 ? 2 : 1) *
                                 ((mode_flags & MODE_STEREO) != 0 ? 2 : 1));
}

uint16_t card_ring_bytes() {
    uint32_t bytes = uint32_t{mixing_rate} * card_bytes_per_frame() * RING_MS / 1000;
    bytes &= ~uint32_t{3};
    if (bytes < CARD_SMALLEST_RING) bytes = CARD_SMALLEST_RING;
    if (bytes > LARGEST_RING) bytes = LARGEST_RING;
    return static_cast<uint16_t>(bytes);
}

uint32_t card_output_rate(uint8_t channels) {
    if (device_number != CARD_ULTRASOUND_NUMBER) return mixing_rate;
    const uint32_t voices = channels < GUS_FEWEST_VOICES ? GUS_FEWEST_VOICES : channels;
    return GUS_VOICE_CLOCK / voices;
}

uint32_t card_latency_ms() {
    if (device_number == CARD_ULTRASOUND_NUMBER) return 0;
    return uint32_t{dma_buffer_size} * 1000 / (uint32_t{mixing_rate} * card_bytes_per_frame()) + 1;
}

void card_print(uint8_t channels) {
    console_print("Card    : %s, %d bit %s at %lu Hz\n", current_driver->name,
                  (mode_flags & MODE_16BIT) != 0 ? 16 : 8,
                  (mode_flags & MODE_STEREO) != 0 ? "stereo" : "mono",
                  static_cast<unsigned long>(card_output_rate(channels)));
}

bool card_out_of_room(const char* error) {
    return error == ERROR_TEXTS[ERROR_SAMPLE_TOO_BIG] || error == ERROR_TEXTS[ERROR_OUT_OF_HANDLES];
}
