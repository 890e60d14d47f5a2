// The Gravis Ultrasound's GF1 synthesizer and its board ports. The chip visits its active
// voices (14 to 32) one after another, 1.619695497 us each, so it produces 617400 / voices
// frames a second; each frame every voice outputs its interpolated sample at its volume and
// pan, then moves its position by FC/1024 samples and steps its volume ramp. The card
// renders in virtual time: before any access to its ports it brings its output up to now,
// so every register change lands on the right frame, and the audio output resamples its
// frames to the output rate. Its interrupt line is not wired (no driver here uses it); the
// IRQ status and source registers still report the voices' pending requests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "emu/chips/gf1_memory.h"
#include "emu/chips/gf1_voice.h"
#include "emu/core/clock.h"
#include "emu/core/io_bus.h"
#include "emu/host/audio.h"

namespace emu {

struct Gf1Config {
    uint16_t base = 0x240;
    uint32_t memory_kib = 1024;  // 256, 512, 768 or 1024
};

class Gf1 : public PortDevice, public AudioSource {
  public:
    static constexpr int64_t VOICE_SLOT_HZ = 617400;  // one voice visit per slot
    static constexpr uint8_t MIN_VOICES = 14;
    static constexpr uint8_t MAX_VOICES = 32;

    // `output_rate` is the rate of the audio output this card is mixed into.
    Gf1(Clock& clock, uint32_t output_rate, const Gf1Config& config);
    Gf1(const Gf1&) = delete;
    Gf1& operator=(const Gf1&) = delete;

    // Claims base+0..base+Fh and base+100h..base+107h; false if one of them is taken.
    [[nodiscard]] bool claim(IoBus& bus);

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    [[nodiscard]] bool takes_words(uint16_t port) const override;
    uint16_t read_word(uint16_t port) override;
    void write_word(uint16_t port, uint16_t value) override;

    void mix(VirtualTime from, VirtualTime to, int32_t* mix, size_t count) override;

    // The card's state as its ports left it, for tests.
    [[nodiscard]] uint8_t active_voices() const { return active_voices_; }
    [[nodiscard]] double frame_rate() const {
        return static_cast<double>(VOICE_SLOT_HZ) / active_voices_;
    }
    [[nodiscard]] uint8_t mix_control() const { return mix_control_; }
    [[nodiscard]] uint8_t dma_latch() const { return dma_latch_; }
    [[nodiscard]] uint8_t irq_latch() const { return irq_latch_; }
    [[nodiscard]] uint8_t reset_register() const { return reset_; }
    [[nodiscard]] const Gf1Voice& voice(int number) const { return voices_[number]; }
    [[nodiscard]] const Gf1Memory& memory() const { return memory_; }
    // Native frames rendered since the card was built.
    [[nodiscard]] uint64_t frames_rendered() const { return frames_rendered_; }

  private:
    struct NativeFrame {
        int64_t slot;    // the voice slot at which the frame starts
        int32_t length;  // in voice slots: the active voices at the time
        int16_t left;
        int16_t right;
    };

    [[nodiscard]] bool running() const { return (reset_ & 0x01) != 0; }
    [[nodiscard]] bool audible() const;
    [[nodiscard]] static bool is_byte_register(uint8_t index);
    [[nodiscard]] uint32_t dram_address() const;

    void catch_up();  // renders every frame that starts before now
    void render_until_slot(int64_t slot);
    void render_frame();
    [[nodiscard]] NativeFrame frame_at_or_before(int64_t numerator, size_t& cursor) const;

    void write_board(uint16_t offset, uint8_t value);
    void write_latch(uint8_t value);
    void commit_register(uint16_t value);
    void write_voice_register(uint8_t index, uint16_t value);
    void write_global_register(uint8_t index, uint16_t value);
    void write_reset(uint8_t value);
    [[nodiscard]] uint8_t read_board(uint16_t offset);
    [[nodiscard]] uint16_t read_register();
    [[nodiscard]] uint16_t read_voice_register(uint8_t index) const;
    [[nodiscard]] uint8_t take_irq_source();
    [[nodiscard]] uint8_t irq_status() const;

    Clock& clock_;
    uint32_t output_rate_;
    uint16_t base_;
    Gf1Memory memory_;
    std::array<Gf1Voice, MAX_VOICES> voices_{};

    uint8_t active_voices_ = MIN_VOICES;
    uint8_t mix_control_ = 0x0B;
    uint8_t register_control_ = 0;
    uint8_t dma_latch_ = 0;
    uint8_t irq_latch_ = 0;
    uint8_t midi_control_ = 0;
    uint8_t selected_voice_ = 0;
    uint8_t selected_register_ = 0;
    uint16_t data_ = 0;  // the data port's latch: b+104h low byte, b+105h high byte
    uint8_t dma_control_ = 0;
    uint16_t dma_address_ = 0;
    uint16_t dram_low_ = 0;
    uint8_t dram_high_ = 0;
    uint8_t timer_control_ = 0;
    std::array<uint8_t, 2> timer_counts_{};
    uint8_t sampling_rate_ = 0;
    uint8_t sampling_control_ = 0;
    uint8_t reset_ = 0;  // held in reset until a driver starts the chip

    int64_t next_slot_ = 0;  // where the next native frame starts
    uint64_t frames_rendered_ = 0;
    std::vector<NativeFrame> frames_;       // rendered, not yet all resampled
    NativeFrame before_first_{0, 1, 0, 0};  // the frame before frames_[0]
};

}  // namespace emu
