// The mixer chip beside the DSP: none on the 1.x and 2.0, the Pro's (stereo and filter in
// register 0Eh) and the 16's (its interrupt and DMA settings at 80h-82h). Volume settings
// are kept and read back; they shape the card's analog output, which the machine does not
// model, so the sound the sinks receive is the DAC's own.
#pragma once

#include <array>
#include <cstdint>

namespace emu {

enum class SbMixerChip : uint8_t { none, pro, sb16 };

class SbMixer {
  public:
    // The 16's interrupt and DMA selections answer with this configuration.
    SbMixer(SbMixerChip chip, uint8_t irq, uint8_t dma, uint8_t high_dma);

    void write_index(uint8_t index) { index_ = index; }
    [[nodiscard]] uint8_t read_index() const { return index_; }
    void write_data(uint8_t value);
    // `pending_irqs` is what register 82h reports (bit 0 8-bit, bit 1 16-bit).
    [[nodiscard]] uint8_t read_data(uint8_t pending_irqs) const;

    // The Pro's output register, bit 1.
    [[nodiscard]] bool stereo() const;
    [[nodiscard]] SbMixerChip chip() const { return chip_; }

  private:
    void reset();
    // The CT1600 answers its output register at 0Fh, 1Eh and 1Fh too.
    [[nodiscard]] uint8_t register_of(uint8_t index) const;

    SbMixerChip chip_;
    uint8_t irq_select_;
    uint8_t dma_select_;
    uint8_t index_ = 0;
    std::array<uint8_t, 256> registers_{};
};

}  // namespace emu
