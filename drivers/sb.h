// The Sound Blaster driver (1.x, 2.0, Pro, 16 and compatibles): the software mixer's output
// goes to the card through one auto-initialised DMA transfer over a ring buffer, which every
// update refills up to where the card has played.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "sound/driver.h"

extern SoundDriver driver_sb;

extern const char* const SB_NO_HARDWARE_TEXT;
extern const char* const SB_NO_HIGH_DMA_TEXT;
extern const char* const SB_NO_BUFFER_TEXT;

struct SbState {
    uint16_t base_port;  // BLASTER_NO_PORT when unset
    uint8_t irq;         // BLASTER_NO_NUMBER when unset, as the two channels
    uint8_t low_dma;
    uint8_t high_dma;
    uint8_t vector;       // IRQ + 8, or IRQ + 0x68 from IRQ 8 on
    uint16_t version;     // major * 256 + minor
    uint8_t dma_channel;  // the high channel for 16-bit output, else the low one
    uint8_t time_constant;
    FarPtr ring;  // dma_buffer_size bytes inside one 64 KiB page; segment 0 when none
    uint8_t saved_master_mask;
    uint8_t saved_slave_mask;
    FarPtr saved_vector;
    uint16_t write_position;  // ring offset mixed up to; kept from one play to the next
    uint16_t play_position;   // where the last update found the card
};

// What the driver holds, for tests and diagnostics.
[[nodiscard]] const SbState& sb_state();
