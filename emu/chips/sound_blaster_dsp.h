// The Sound Blaster's DSP: reset and its 0AAh answer, the write-buffer and data-available
// status, the command stream with its parameter bytes, the answers it queues, and the
// transfers it starts on its output stream. What a generation can do follows from the
// version it answers: 1.x (below 2.00), 2.0 (2.00, and 2.01 with high-speed transfers), Pro
// (3.xx, stereo through its mixer) and 16 (4.xx).
#pragma once

#include <cstdint>
#include <deque>

#include "emu/chips/dma.h"
#include "emu/chips/sound_blaster_stream.h"
#include "emu/core/time.h"

namespace emu {

// What the DSP reaches outside itself: the card's DMA channels, the Pro's stereo switch and
// the interrupt line.
class SbDspHost {
  public:
    virtual ~SbDspHost() = default;
    // The channel a transfer of this width uses; null when the card has none.
    [[nodiscard]] virtual DmaChannel* dma_channel(bool sixteen_bit) = 0;
    [[nodiscard]] virtual bool mixer_stereo() = 0;
    // The card's interrupt output follows the pending flags.
    virtual void set_irq_line(bool high) = 0;
    // An interrupt was due while the previous one was still not acknowledged.
    virtual void irq_lost() = 0;
};

class SbDsp : private SbStreamEvents {
  public:
    static constexpr VirtualTime RESET_ANSWER_DELAY = from_us(100);
    static constexpr VirtualTime WRITE_BUSY = from_us(3);
    static constexpr uint8_t TIME_CONSTANT_AFTER_RESET = 0x45;
    static constexpr uint16_t BLOCK_LENGTH_AFTER_RESET = 0x7FF;

    SbDsp(uint16_t version, SbDspHost& host);
    SbDsp(const SbDsp&) = delete;
    SbDsp& operator=(const SbDsp&) = delete;

    [[nodiscard]] uint16_t version() const { return version_; }
    [[nodiscard]] SbStream& stream() { return stream_; }
    [[nodiscard]] const SbStream& stream() const { return stream_; }

    // Every port access comes with the time it happens at; the stream is already up to it.
    void write_reset(uint8_t value, VirtualTime now);
    void write_command(uint8_t value, VirtualTime now);
    [[nodiscard]] uint8_t read_write_status(VirtualTime now) const;
    [[nodiscard]] uint8_t read_data(VirtualTime now);
    // Reading the status acknowledges the 8-bit interrupt; the 16's second port the 16-bit one.
    [[nodiscard]] uint8_t read_status(VirtualTime now);
    [[nodiscard]] uint8_t acknowledge_16bit();
    // Mixer register 82h: bit 0 the 8-bit interrupt pending, bit 1 the 16-bit one.
    [[nodiscard]] uint8_t pending_irqs() const;

    [[nodiscard]] bool speaker() const { return speaker_; }
    [[nodiscard]] bool high_speed() const { return high_speed_; }

  private:
    static constexpr size_t ANSWER_LIMIT = 64;

    struct Command {
        uint8_t parameters;
        uint16_t first_version;  // the oldest DSP that knows it
        uint16_t last_version;
    };
    [[nodiscard]] static Command command_info(uint8_t code);
    [[nodiscard]] bool knows(const Command& command) const {
        return version_ >= command.first_version && version_ <= command.last_version;
    }

    [[nodiscard]] bool sb16() const { return version_ >= 0x400; }
    [[nodiscard]] bool resetting(VirtualTime now) const;
    void deliver_reset_answer(VirtualTime now);
    void answer(uint8_t value);
    void execute(VirtualTime now);
    void start_time_constant_output(bool auto_init, bool high_speed, uint32_t samples,
                                    VirtualTime now);
    void start_sb16_output(uint8_t command, VirtualTime now);
    void set_speaker(bool on);
    void pause(SbIrq width, bool paused);
    void finish(SbIrq width);
    void raise(SbIrq irq);
    void acknowledge(SbIrq irq);
    void clear_irqs();
    void update_line();
    bool block_done(SbIrq irq, bool ended) override;
    [[nodiscard]] bool& pending(SbIrq irq) {
        return irq == SbIrq::eight_bit ? pending_8bit_ : pending_16bit_;
    }

    uint16_t version_;
    SbDspHost& host_;
    SbStream stream_{*this};

    bool reset_line_ = false;
    VirtualTime answer_due_ = NEVER;  // when the 0AAh of a reset arrives
    VirtualTime busy_until_ = 0;
    std::deque<uint8_t> answers_;
    uint8_t last_read_ = 0xFF;

    uint8_t command_ = 0;
    uint8_t parameters_needed_ = 0;
    uint8_t parameters_[3] = {};
    uint8_t parameters_got_ = 0;

    uint8_t time_constant_ = TIME_CONSTANT_AFTER_RESET;
    uint32_t output_rate_ = 0;  // the 16's rate; 0 while the time constant sets it
    uint16_t block_length_ = BLOCK_LENGTH_AFTER_RESET;
    uint8_t test_register_ = 0;
    bool speaker_ = false;
    bool high_speed_ = false;         // takes no commands until a reset
    bool high_speed_single_ = false;  // ... or the end of its block
    bool pending_8bit_ = false;
    bool pending_16bit_ = false;
};

}  // namespace emu
