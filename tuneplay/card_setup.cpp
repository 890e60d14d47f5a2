#include "tuneplay/card_setup.h"

#include "drivers/gus.h"
#include "drivers/sb.h"
#include "sound/driver.h"

namespace {

// The mixer fills the stretch of the ring the card has just played, so what it mixes is
// heard a ring later; the ring must still outlast the longest gap between two updates, one
// a tick (78 ms at the slowest tempo, 32). A second update source between the ticks would
// let two updates meet while the card has not moved on, and the driver then mixes a whole
// ring ahead.
constexpr uint32_t RING_MS = 100;
constexpr uint32_t LARGEST_RING = 65532;
constexpr uint32_t GUS_FEWEST_VOICES = 14;
constexpr uint32_t GUS_VOICE_CLOCK = 617400;  // Hz times active voices

bool registered = false;

}  // namespace

void card_register_drivers() {
    if (registered) return;
    driver_register(&driver_sb);
    driver_register(&driver_gus);
    registered = true;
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
