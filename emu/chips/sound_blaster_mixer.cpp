/*
 * Answers the guest's index and data ports with a file of 256 byte registers, where a one-byte
 * index can't run past the end. Bytes normally read back as stored, but writing index 0 clears
 * them all. On the 16, 80h-82h come from the settings given at construction and from the caller's
 * pending interrupts. A reset clears neither those settings nor the selected index.
 */
#include "emu/chips/sound_blaster_mixer.h"

namespace emu {

namespace {

constexpr uint8_t RESET = 0x00;
constexpr uint8_t OUTPUT = 0x0E;
constexpr uint8_t OUTPUT_STEREO = 0x02;
// Bits that read back as set whatever was written (11h, 13h, 31h, ...).
constexpr uint8_t OUTPUT_FIXED_BITS = 0x11;
constexpr uint8_t IRQ_SELECT = 0x80;
constexpr uint8_t DMA_SELECT = 0x81;
constexpr uint8_t IRQ_STATUS = 0x82;

uint8_t irq_select_bits(uint8_t irq) {
    switch (irq) {
        case 2:
            return 0x01;
        case 5:
            return 0x02;
        case 7:
            return 0x04;
        case 10:
            return 0x08;
        default:
            return 0x00;
    }
}

// One bit per channel, so DMA 1 with high DMA 5 gives 02h | 20h = 22h. The range test comes before
// the shift, and a number with no bit adds nothing.
uint8_t dma_select_bit(uint8_t channel) {
    return static_cast<uint8_t>(channel < 8 && channel != 2 && channel != 4 ? 1u << channel : 0u);
}

}  // namespace

SbMixer::SbMixer(SbMixerChip chip, uint8_t irq, uint8_t dma, uint8_t high_dma)
    : chip_(chip),
      irq_select_(irq_select_bits(irq)),
      dma_select_(static_cast<uint8_t>(dma_select_bit(dma) | dma_select_bit(high_dma))) {
    reset();
}

void SbMixer::reset() {
    registers_.fill(0);
}

// Reads and writes both pass through here, so a value written at 0Fh is the one stereo() tests.
uint8_t SbMixer::register_of(uint8_t index) const {
    if (chip_ == SbMixerChip::pro && (index == 0x0F || index == 0x1E || index == 0x1F))
        return OUTPUT;
    return index;
}

void SbMixer::write_data(uint8_t value) {
    if (chip_ == SbMixerChip::none) return;
    uint8_t index = register_of(index_);
    if (index == RESET) {
        reset();
        return;
    }
    // The 16's configuration is set by its jumpers here; the status register is read-only.
    if (chip_ == SbMixerChip::sb16 && index >= IRQ_SELECT && index <= IRQ_STATUS) return;
    registers_[index] = value;
}

uint8_t SbMixer::read_data(uint8_t pending_irqs) const {
    if (chip_ == SbMixerChip::none) return 0xFF;
    uint8_t index = register_of(index_);
    // The fixed bits are added only on the way out: a stored 02h reads as 13h.
    if (chip_ == SbMixerChip::pro && index == OUTPUT)
        return static_cast<uint8_t>(registers_[OUTPUT] | OUTPUT_FIXED_BITS);
    if (chip_ == SbMixerChip::sb16) {
        if (index == IRQ_SELECT) return irq_select_;
        if (index == DMA_SELECT) return dma_select_;
        if (index == IRQ_STATUS) return pending_irqs;
    }
    return registers_[index];
}

bool SbMixer::stereo() const {
    return chip_ == SbMixerChip::pro && (registers_[OUTPUT] & OUTPUT_STEREO) != 0;
}

}  // namespace emu
