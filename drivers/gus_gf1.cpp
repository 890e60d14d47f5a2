// Register access, probe, reset and the IRQ/DMA latches of the GF1.
#include "drivers/gus_gf1.h"

#include "platform/platform.h"

namespace {

// The one driver state, shared through gus_state(). Its mix_control is the working copy of the
// mixer byte: the code changes bits here and writes the whole byte out, without reading the port.
GusState gus;

// Latch codes of each DMA channel (0 to 7) and IRQ (0 to 15); 0: the card cannot use it.
constexpr uint8_t DMA_LATCH[8] = {0, 1, 0, 2, 0, 3, 4, 5};
constexpr uint8_t IRQ_LATCH[16] = {0, 0, 1, 3, 0, 2, 0, 4, 0, 0, 0, 5, 6, 0, 0, 7};

// A number from the environment outside the table gets code 0, as one the card cannot use,
// rather than a value read from beyond the table.
uint8_t dma_code(int16_t channel) {
    return channel >= 0 && channel < 8 ? DMA_LATCH[channel] : 0;
}
uint8_t irq_code(int16_t irq) {
    return irq >= 0 && irq < 16 ? IRQ_LATCH[irq] : 0;
}

// Two latch codes in one byte: the first in bits 2-0, the second in bits 5-3, or bit 6 when
// both name the same (nonzero) line.
uint8_t latch_byte(uint8_t first_code, uint8_t second_code, bool same) {
    // When both lines are the same, only the first code is stored: DMA 1 for both gives 0x41. DMA
    // 5 and 7 have codes 3 and 5, giving 3 | 5 << 3 = 0x2B.
    if (same) return static_cast<uint8_t>(first_code | 0x40);
    return static_cast<uint8_t>(first_code | second_code << 3);
}

// Maps a linear volume to the GF1's logarithmic scale, with the exponent above bit 7 and the
// fraction in the low 8 bits. Index 3 has k = 1 and power = 2, so it gives 256 * 8 + 1 * 256 / 2 =
// 2176. Exact powers of two from 2 up sit one step lower, such as 2047 for index 2.
constexpr uint16_t volume_entry(uint16_t index) {
    if (index == 0) return 0;
    if (index == 1) return 1792;
    // k ends as the position of the highest set bit of index, so power is the largest power of two
    // not above it.
    uint16_t k = 0;
    while ((2u << k) <= index) ++k;
    uint16_t power = static_cast<uint16_t>(1u << k);
    if (index == power) return static_cast<uint16_t>(256 * (k + 7) - 1);
    return static_cast<uint16_t>(256 * (k + 7) + (index - power) * 256 / power);
}

struct VolumeTable {
    uint16_t values[512];
};

constexpr VolumeTable build_volume_table() {
    VolumeTable table{};
    for (uint16_t i = 0; i < 512; ++i) table.values[i] = volume_entry(i);
    return table;
}

constexpr VolumeTable VOLUMES = build_volume_table();
static_assert(VOLUMES.values[511] == 4095);
static_assert(VOLUMES.values[2] == 2047 && VOLUMES.values[3] == 2176);

}  // namespace

GusState& gus_state() {
    return gus;
}

// The voice registers written afterwards belong to this voice until another one is selected, so
// the selection must come first.
void gf1_select_voice(uint8_t voice) {
    port_out(gus_port(GUS_VOICE_SELECT), voice);
}

// Selecting a register and moving its data is one step that no interrupt may split: the
// update in the timer interrupt selects registers of its own, and a sample may be loaded
// while it runs.
void gf1_write8(uint8_t reg, uint8_t value) {
    uint16_t state = interrupts_disable();
    port_out(gus_port(GUS_REGISTER_SELECT), reg);
    port_out(gus_port(GUS_DATA_8), value);
    // Restoring the saved state, not simply enabling interrupts, keeps them off for a caller that
    // had already disabled them.
    interrupts_restore(state);
}

void gf1_write16(uint8_t reg, uint16_t value) {
    uint16_t state = interrupts_disable();
    port_out(gus_port(GUS_REGISTER_SELECT), reg);
    port_out_word(gus_port(GUS_DATA_16), value);
    interrupts_restore(state);
}

uint8_t gf1_read8(uint8_t reg) {
    uint16_t state = interrupts_disable();
    port_out(gus_port(GUS_REGISTER_SELECT), reg);
    uint8_t value = port_in(gus_port(GUS_DATA_8));
    interrupts_restore(state);
    return value;
}

uint16_t gf1_read16(uint8_t reg) {
    uint16_t state = interrupts_disable();
    port_out(gus_port(GUS_REGISTER_SELECT), reg);
    uint16_t value = port_in_word(gus_port(GUS_DATA_16));
    interrupts_restore(state);
    return value;
}

// The values are discarded; the port reads only pass time while the chip settles.
void gf1_delay() {
    for (int i = 0; i < 7; ++i) (void)port_in(gus_port(GUS_DRAM_DATA));
}

void gf1_delays(uint8_t count) {
    for (uint8_t i = 0; i < count; ++i) gf1_delay();
}

void gus_write_mix_control() {
    port_out(gus_port(GUS_MIX_CONTROL), gus.mix_control);
}

void gus_line_in_off() {
    gus.mix_control |= MIX_LINE_IN_OFF;
    gus_write_mix_control();
}

// This bit has the opposite sense to the line-in and output bits: set means on, so switching off
// clears it.
void gus_microphone_off() {
    gus.mix_control &= static_cast<uint8_t>(~MIX_MICROPHONE_ON);
    gus_write_mix_control();
}

void gus_output_off() {
    gus.mix_control |= MIX_OUTPUT_OFF;
    gus_write_mix_control();
}

void gus_output_on() {
    gus.mix_control &= static_cast<uint8_t>(~MIX_OUTPUT_OFF);
    gus_write_mix_control();
}

// Splits a 20-bit card address: bits 19 to 7 go to the high register, bits 6 to 0 to the top of
// the low one, leaving its fraction zero. Address 0x12345 becomes 0x0246 and 0x8A00.
void gf1_set_address(uint8_t high_register, uint8_t low_register, uint32_t address) {
    gf1_write16(high_register, static_cast<uint16_t>((address >> 7) & 0x1FFF));
    gf1_write16(low_register, static_cast<uint16_t>((address & 0x7F) << 9));
}

// More active voices lower the rate: 14 give 44100 Hz, 32 give 19293 Hz. gf1_reset must have set
// the count first.
uint32_t gf1_output_rate() {
    return 617400u / gus.active_voices;
}

uint16_t gf1_volume_entry(uint16_t index) {
    return VOLUMES.values[index < 512 ? index : 511];
}

// Card memory answers only once the chip is out of reset, hence the pulse first. Two different
// patterns at two addresses rule out a bus that returns one constant value, and the old bytes are
// put back afterwards.
bool gf1_probe() {
    gf1_write8(GF1_RESET, 0);
    gf1_delays(2);
    gf1_write8(GF1_RESET, 1);
    gf1_delays(2);
    uint8_t saved0 = dram_peek(0);
    uint8_t saved1 = dram_peek(1);
    dram_poke(0, 0xAA);
    uint8_t back0 = dram_peek(0);
    dram_poke(1, 0x55);
    uint8_t back1 = dram_peek(1);
    dram_poke(0, saved0);
    dram_poke(1, saved1);
    return back0 == 0xAA && back1 == 0x55;
}

namespace {

// Reading these registers acknowledges what is pending, so the reads matter although their values
// are dropped.
void clear_pending_requests() {
    (void)port_in(gus_port(GUS_IRQ_STATUS));
    (void)gf1_read8(GF1_DMA_CONTROL);
    (void)gf1_read8(GF1_SAMPLING_CONTROL);
    (void)gf1_read8(GF1_IRQ_SOURCE);
}

// Stopped, silent, centred, pointing at the zeros at card address 0.
void reset_voice(uint8_t voice) {
    gf1_select_voice(voice);
    // Both the stopped and the stop bit are set, here and for the volume ramp, so neither is
    // moving while the remaining registers change.
    gf1_write8(GF1_VOICE_CONTROL, VOICE_STOPPED | VOICE_STOP);
    gf1_write8(GF1_VOLUME_CONTROL, VOLUME_STOPPED | VOLUME_STOP);
    gf1_delay();
    gf1_write16(GF1_FREQUENCY, 0x400);
    gf1_set_address(GF1_LOOP_START_HIGH, GF1_LOOP_START_LOW, 0);
    gf1_set_address(GF1_END_HIGH, GF1_END_LOW, 0);
    gf1_write8(GF1_RAMP_RATE, 1);
    gf1_write8(GF1_RAMP_START, 0x10);
    gf1_write8(GF1_RAMP_END, 0xE0);
    gf1_write16(GF1_VOLUME, 0);
    gf1_set_address(GF1_POSITION_HIGH, GF1_POSITION_LOW, 0);
    gf1_write8(GF1_PANNING, 7);
}

}  // namespace

void gf1_reset(uint8_t voices) {
    if (voices < 14) voices = 14;
    if (voices > 32) voices = 32;
    gus.active_voices = voices;

    static constexpr uint8_t ZEROS[4] = {0, 0, 0, 0};
    // Reset voices point at address 0, so it must hold zeros for them to stay silent. The free
    // list starts at 32, so no sample is overwritten.
    dram_write(0, ZEROS, 4);

    gf1_write8(GF1_RESET, 0);
    gf1_delays(10);
    gf1_write8(GF1_RESET, 1);
    gf1_delays(10);
    // Writing 3 and then 0 resets the card's MIDI port and leaves its interrupts off.
    port_out(gus_port(GUS_MIDI_CONTROL), 3);
    gf1_delays(10);
    port_out(gus_port(GUS_MIDI_CONTROL), 0);

    gf1_write8(GF1_DMA_CONTROL, 0);
    gf1_write8(GF1_TIMER_CONTROL, 0);
    gf1_write8(GF1_SAMPLING_CONTROL, 0);
    // The register takes the count less one with the two top bits set: 14 voices give 0xCD, 32
    // give 0xDF.
    gf1_write8(GF1_ACTIVE_VOICES, static_cast<uint8_t>((voices - 1) | 0xC0));
    clear_pending_requests();

    for (uint8_t voice = 0; voice < voices; ++voice) reset_voice(voice);

    // Setting up the voices may itself have raised requests, so they are cleared again before the
    // chip starts.
    clear_pending_requests();
    // Bit 0 keeps the chip running and bit 1 enables its output; the interrupt enable in bit 2
    // stays clear.
    gf1_write8(GF1_RESET, 3);
}

void gf1_set_latches(int16_t play_dma, int16_t record_dma, int16_t gf1_irq, int16_t midi_irq) {
    uint8_t irq =
        latch_byte(irq_code(gf1_irq), irq_code(midi_irq), gf1_irq == midi_irq && gf1_irq != 0);
    uint8_t dma = latch_byte(dma_code(play_dma), dma_code(record_dma),
                             play_dma == record_dma && play_dma != 0);
    // The select bit is added only to port writes, so it does not reach the saved mixer byte.
    uint8_t m = gus.mix_control;
    uint16_t mix = gus_port(GUS_MIX_CONTROL);
    uint16_t latch = gus_port(GUS_LATCH);
    uint16_t control = gus_port(GUS_REGISTER_CONTROL);
    port_out(control, 5);
    port_out(mix, m);
    port_out(latch, 0);
    port_out(control, 0);
    port_out(mix, m);
    port_out(latch, static_cast<uint8_t>(dma | 0x80));
    // The IRQ and DMA latches share one port, and this mixer bit chooses between them, so each
    // latch write depends on the mixer write before it.
    port_out(mix, static_cast<uint8_t>(m | MIX_SELECT_IRQ_LATCH));
    port_out(latch, irq);
    port_out(mix, m);
    port_out(latch, dma);
    port_out(mix, static_cast<uint8_t>(m | MIX_SELECT_IRQ_LATCH));
    port_out(latch, irq);
    port_out(gus_port(GUS_VOICE_SELECT), 0);
    port_out(mix, static_cast<uint8_t>(m | MIX_LATCHES_ON | MIX_LINE_IN_OFF));
    port_out(gus_port(GUS_VOICE_SELECT), 0);
    // Saved so that later line-in, microphone and output changes, which write the whole byte, do
    // not switch the latches off again.
    gus.mix_control = static_cast<uint8_t>(m | MIX_LATCHES_ON | MIX_LINE_IN_OFF);
}
