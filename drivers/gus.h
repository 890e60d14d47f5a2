// The Gravis Ultrasound driver. The card's GF1 plays the voices itself from its own memory,
// so nothing is mixed here: samples are uploaded into card memory (managed by a free list
// kept in that memory), and every update programs the GF1 voices from the voice table.
// Neither DMA nor the card's interrupts are used; the IRQ and DMA latches are only set from
// "ULTRASND".
#pragma once

#include <cstdint>

#include "sound/driver.h"

extern SoundDriver driver_gus;

// The card's configuration, from "ULTRASND" ("%hx,%hd,%hd,%hd,%hd"): base port, play DMA, record
// DMA, GF1 IRQ, MIDI IRQ.
struct GusConfig {
    uint16_t base_port;
    int16_t play_dma;
    int16_t record_dma;
    int16_t gf1_irq;
    int16_t midi_irq;
};

// All five fields must be present; false leaves `config` unspecified.
[[nodiscard]] bool gus_parse_config(const char* text, GusConfig& config);

// --- GF1 control -----------------------------------------------------------------------------
// True when card memory answers through a freshly reset GF1.
[[nodiscard]] bool gf1_probe();
// Resets the chip with `voices` active voices (clamped to 14..32), every voice stopped and
// silent, and starts it with its output enabled.
void gf1_reset(uint8_t voices);
void gf1_set_latches(int16_t play_dma, int16_t record_dma, int16_t gf1_irq, int16_t midi_irq);

// --- Card memory -----------------------------------------------------------------------------
void dram_poke(uint32_t address, uint8_t value);
[[nodiscard]] uint8_t dram_peek(uint32_t address);
void dram_write(uint32_t address, const uint8_t* bytes, uint32_t count);
// Installed card memory in KiB: 0, 256, 512, 768 or 1024.
[[nodiscard]] uint16_t dram_size();

// The free list starts out with one block per 256 KiB bank, so no sample spans two banks.
void dram_init();
// A block of at least `size` bytes (rounded up to 32), or 0 when no free block is as large.
[[nodiscard]] uint32_t dram_alloc(uint32_t size);
void dram_free(uint32_t size, uint32_t address);
void dram_dump();
[[nodiscard]] uint32_t dram_free_total();
