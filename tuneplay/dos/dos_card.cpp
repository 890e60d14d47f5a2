#include "tuneplay/dos/dos_card.h"

#include "drivers/gus.h"
#include "drivers/sb.h"
#include "modlib/error_texts.h"
#include "platform/platform.h"
#include "sound/driver.h"

namespace {

constexpr uint16_t OUTPUT_RATE = 44100;
constexpr int16_t ULTRASOUND_NUMBER = 1;
// The mixer fills the stretch of the ring the card has just played, so the ring must
// outlast the longest gap between two updates, one tick (78 ms at the slowest tempo, 32).
constexpr uint32_t RING_MS = 100;
constexpr uint32_t SMALLEST_RING = 1024;
constexpr uint32_t LARGEST_RING = 65532;
constexpr uint32_t GUS_FEWEST_VOICES = 14;
constexpr uint32_t GUS_VOICE_CLOCK = 617400;  // Hz times active voices

bool registered = false;

void register_drivers() {
    if (registered) return;
    driver_register(&driver_sb);
    driver_register(&driver_gus);
    registered = true;
}

uint16_t bytes_per_frame() {
    return static_cast<uint16_t>(((mode_flags & MODE_16BIT) != 0 ? 2 : 1) *
                                 ((mode_flags & MODE_STEREO) != 0 ? 2 : 1));
}

uint16_t ring_bytes() {
    uint32_t bytes = uint32_t{mixing_rate} * bytes_per_frame() * RING_MS / 1000;
    bytes &= ~uint32_t{3};
    if (bytes < SMALLEST_RING) bytes = SMALLEST_RING;
    if (bytes > LARGEST_RING) bytes = LARGEST_RING;
    return static_cast<uint16_t>(bytes);
}

bool init_with(uint16_t ring) {
    mixing_rate = OUTPUT_RATE;
    mode_flags = MODE_STEREO | MODE_16BIT;
    dma_buffer_size = ring;
    return driver_init() != 0;
}

// The Ultrasound's output rate follows from its active voices (14 at least).
uint32_t output_rate(uint8_t channels) {
    if (!dos_card_is_ultrasound()) return mixing_rate;
    const uint32_t voices = channels < GUS_FEWEST_VOICES ? GUS_FEWEST_VOICES : channels;
    return GUS_VOICE_CLOCK / voices;
}

}  // namespace

bool dos_card_open(int16_t device) {
    register_drivers();
    device_number = device;
    if (!init_with(SMALLEST_RING)) return false;
    if (dos_card_is_ultrasound()) return true;
    // The card's own rate and format are known only now; the ring is sized for them.
    const uint16_t ring = ring_bytes();
    if (ring == dma_buffer_size) return true;
    driver_exit();
    return init_with(ring);
}

void dos_card_close() {
    driver_exit();
}

bool dos_card_is_ultrasound() {
    return device_number == ULTRASOUND_NUMBER;
}

void dos_card_print(uint8_t channels) {
    console_print("Card    : %s, %d bit %s at %lu Hz\n", current_driver->name,
                  (mode_flags & MODE_16BIT) != 0 ? 16 : 8,
                  (mode_flags & MODE_STEREO) != 0 ? "stereo" : "mono",
                  static_cast<unsigned long>(output_rate(channels)));
}

uint32_t dos_card_latency_ms() {
    if (dos_card_is_ultrasound()) return 0;
    return uint32_t{dma_buffer_size} * 1000 / (uint32_t{mixing_rate} * bytes_per_frame()) + 1;
}

bool dos_card_out_of_room(const char* error) {
    return error == ERROR_TEXTS[ERROR_SAMPLE_TOO_BIG] || error == ERROR_TEXTS[ERROR_OUT_OF_HANDLES];
}
