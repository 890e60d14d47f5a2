// The Sound Blaster driver (1.x, 2.0, Pro, 16 and compatibles): the software mixer's output
// goes to the card through one auto-initialised DMA transfer over a ring buffer, which every
// update refills up to where the card has played.
#pragma once

#include <cstdint>

#include "drivers/sb_blaster.h"
#include "platform/platform.h"
#include "sound/driver.h"

extern SoundDriver driver_sb;

extern const char* const SB_NO_HARDWARE_TEXT;
extern const char* const SB_NO_HIGH_DMA_TEXT;
extern const char* const SB_NO_BUFFER_TEXT;

struct SbState {
    uint16_t base_port = BLASTER_NO_PORT;
    uint8_t irq = BLASTER_NO_NUMBER;  // BLASTER_NO_NUMBER when unset, as the two channels
    uint8_t low_dma = BLASTER_NO_NUMBER;
    uint8_t high_dma = BLASTER_NO_NUMBER;
    uint8_t vector = 0;       // IRQ + 8, or IRQ + 0x68 from IRQ 8 on
    uint16_t version = 0;     // major * 256 + minor
    uint8_t dma_channel = 0;  // the high channel for 16-bit output, else the low one
    uint8_t time_constant = 0;
    FarPtr ring{0, 0};  // dma_buffer_size bytes inside one 64 KiB page; segment 0 when none
    uint8_t saved_master_mask = 0;
    uint8_t saved_slave_mask = 0;
    FarPtr saved_vector{0, 0};
    uint16_t write_position = 0;  // ring offset mixed up to; kept from one play to the next
    uint16_t play_position = 0;   // where the last update found the card
    // Set by play_start: the ring holds only silence, so an update that finds the card at the
    // write position mixes all of it rather than nothing.
    bool ring_unmixed = false;
};

// What the driver holds, for tests and diagnostics.
[[nodiscard]] const SbState& sb_state();
// Forgets everything, as at program start, for tests that start a new machine.
void sb_reset();
