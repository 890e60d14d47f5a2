// The driver's view of the GF1: the state it keeps, the board ports and register numbers,
// and the small accessors every part of the driver goes through. A register is written by
// selecting it at base+103h and writing base+105h (8-bit) or base+104h (16-bit). Voice
// registers are read back at their number + 80h; the global registers read at their own
// number. A register's selection and its data move together with interrupts disabled, so
// samples may be loaded while the timer interrupt updates the voices.
#pragma once

#include <cstdint>

#include "drivers/gus.h"

constexpr uint8_t GUS_HANDLES = 128;
constexpr uint16_t GUS_UPLOAD_BYTES = 512;

struct GusState {
    GusConfig config;
    uint8_t mix_control;
    uint8_t active_voices;
    uint32_t free_head;                    // card address of the first free block, 0: none
    uint32_t sample_address[GUS_HANDLES];  // 0: handle free
    uint32_t sample_size[GUS_HANDLES];     // bytes reserved: sample bytes + 8
    uint8_t upload[GUS_UPLOAD_BYTES];
};

// The driver's state, kept in gus_gf1.cpp; the driver's parts change it, tests read it.
[[nodiscard]] GusState& gus_state();

// Board ports, relative to the base port.
constexpr uint16_t GUS_MIX_CONTROL = 0x000;
constexpr uint16_t GUS_IRQ_STATUS = 0x006;
constexpr uint16_t GUS_LATCH = 0x00B;
constexpr uint16_t GUS_REGISTER_CONTROL = 0x00F;
constexpr uint16_t GUS_MIDI_CONTROL = 0x100;
constexpr uint16_t GUS_VOICE_SELECT = 0x102;
constexpr uint16_t GUS_REGISTER_SELECT = 0x103;
constexpr uint16_t GUS_DATA_16 = 0x104;
constexpr uint16_t GUS_DATA_8 = 0x105;
constexpr uint16_t GUS_DRAM_DATA = 0x107;

// Mix control bits.
constexpr uint8_t MIX_LINE_IN_OFF = 0x01;
constexpr uint8_t MIX_OUTPUT_OFF = 0x02;
constexpr uint8_t MIX_MICROPHONE_ON = 0x04;
constexpr uint8_t MIX_LATCHES_ON = 0x08;
constexpr uint8_t MIX_SELECT_IRQ_LATCH = 0x40;

// Global registers.
constexpr uint8_t GF1_DMA_CONTROL = 0x41;
constexpr uint8_t GF1_DRAM_LOW = 0x43;
constexpr uint8_t GF1_DRAM_HIGH = 0x44;
constexpr uint8_t GF1_TIMER_CONTROL = 0x45;
constexpr uint8_t GF1_SAMPLING_CONTROL = 0x49;
constexpr uint8_t GF1_RESET = 0x4C;
constexpr uint8_t GF1_ACTIVE_VOICES = 0x0E;
constexpr uint8_t GF1_IRQ_SOURCE = 0x8F;

// Voice registers.
constexpr uint8_t GF1_VOICE_CONTROL = 0x00;
constexpr uint8_t GF1_FREQUENCY = 0x01;
constexpr uint8_t GF1_LOOP_START_HIGH = 0x02;
constexpr uint8_t GF1_LOOP_START_LOW = 0x03;
constexpr uint8_t GF1_END_HIGH = 0x04;
constexpr uint8_t GF1_END_LOW = 0x05;
constexpr uint8_t GF1_RAMP_RATE = 0x06;
constexpr uint8_t GF1_RAMP_START = 0x07;
constexpr uint8_t GF1_RAMP_END = 0x08;
constexpr uint8_t GF1_VOLUME = 0x09;
constexpr uint8_t GF1_POSITION_HIGH = 0x0A;
constexpr uint8_t GF1_POSITION_LOW = 0x0B;
constexpr uint8_t GF1_PANNING = 0x0C;
constexpr uint8_t GF1_VOLUME_CONTROL = 0x0D;
constexpr uint8_t GF1_READ = 0x80;

// Voice control bits.
constexpr uint8_t VOICE_STOPPED = 0x01;
constexpr uint8_t VOICE_STOP = 0x02;
constexpr uint8_t VOICE_16BIT = 0x04;
constexpr uint8_t VOICE_LOOP = 0x08;
constexpr uint8_t VOICE_BIDIRECTIONAL = 0x10;
constexpr uint8_t VOICE_IRQ = 0x20;
constexpr uint8_t VOICE_BACKWARDS = 0x40;

// Volume control bits.
constexpr uint8_t VOLUME_STOPPED = 0x01;
constexpr uint8_t VOLUME_STOP = 0x02;
constexpr uint8_t VOLUME_ROLLOVER = 0x04;
constexpr uint8_t VOLUME_DOWN = 0x40;

[[nodiscard]] inline uint16_t gus_port(uint16_t offset) {
    return static_cast<uint16_t>(gus_state().config.base_port + offset);
}

void gf1_select_voice(uint8_t voice);
void gf1_write8(uint8_t reg, uint8_t value);
void gf1_write16(uint8_t reg, uint16_t value);
[[nodiscard]] uint8_t gf1_read8(uint8_t reg);
[[nodiscard]] uint16_t gf1_read16(uint8_t reg);
// The pause the GF1 needs between some writes: seven reads of the card-memory port.
void gf1_delay();
void gf1_delays(uint8_t count);

// A card address into a high/low register pair: (address div 128) mod 8192 high, and
// (address mod 128) * 512 low.
void gf1_set_address(uint8_t high_register, uint8_t low_register, uint32_t address);

void gus_write_mix_control();
void gus_line_in_off();
void gus_microphone_off();
void gus_output_off();
void gus_output_on();

// 617400 / active voices: the rate at which the GF1 produces its frames.
[[nodiscard]] uint32_t gf1_output_rate();

// The driver's update: programs every voice in use from the voice table.
void gus_update();

// 12-bit GF1 volume of a volume-table entry (0 to 511).
[[nodiscard]] uint16_t gf1_volume_entry(uint16_t index);
