// A Sound Blaster in the machine: the DSP and the mixer chip of its generation on ports
// base..base+0Fh, its DMA channels, its interrupt line and its sound. Before any of its
// ports, or the 8237, is touched it brings its output up to the current virtual time, so a
// change lands on the right frame and a driver reads the DMA count as it stands. Its frames
// go to the machine's audio output through a resampler and, when the machine records a WAV
// file, into that file at the card's own rate and format.
#pragma once

#include <cstdint>
#include <memory>

#include "emu/chips/sound_blaster_dsp.h"
#include "emu/chips/sound_blaster_mixer.h"
#include "emu/chips/sound_blaster_resampler.h"
#include "emu/chips/sound_blaster_wav.h"
#include "emu/core/cards.h"
#include "emu/core/io_bus.h"
#include "emu/core/machine.h"
#include "emu/core/scheduler.h"

namespace emu {

// The DSP version each generation answers.
[[nodiscard]] uint16_t sound_blaster_version(CardKind kind);

class SoundBlaster : public Card,
                     public PortDevice,
                     public TimedDevice,
                     private SbDspHost,
                     private SbStreamListener {
  public:
    // Claims the ports and joins the scheduler; ok() is false when a port was taken.
    SoundBlaster(const CardConfig& card_config, Board& board);
    SoundBlaster(const SoundBlaster&) = delete;
    SoundBlaster& operator=(const SoundBlaster&) = delete;
    ~SoundBlaster() override;

    [[nodiscard]] bool ok() const { return claimed_; }
    [[nodiscard]] const CardConfig& card_config() const override { return card_config_; }
    [[nodiscard]] SbDsp& dsp() { return dsp_; }
    [[nodiscard]] SbMixer& mixer() { return mixer_; }
    // Taps the DAC's frames, e.g. for a test.
    void add_listener(SbStreamListener& listener) { dsp_.stream().add_listener(listener); }
    void remove_listener(SbStreamListener& listener) { dsp_.stream().remove_listener(listener); }
    // The card's own recording, once it has taken over the machine's WAV file.
    [[nodiscard]] const SbWavRecorder* recording() const { return recording_.get(); }
    [[nodiscard]] std::string finish_recording() override;

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    [[nodiscard]] VirtualTime next_event() const override;
    void run_until(VirtualTime t) override;
    void mix(VirtualTime from, VirtualTime to, int32_t* mix, size_t count) override;

  private:
    DmaChannel* dma_channel(bool sixteen_bit) override;
    bool mixer_stereo() override { return mixer_.stereo(); }
    void set_irq_line(bool high) override;
    void irq_lost() override { ++board_.faults.dropped_irqs; }

    void stream_started(const SbFormat& format, VirtualTime first_frame) override;
    void stream_frames(const uint8_t* data, size_t count) override;
    void stream_stopped() override;

    void bring_up_to(VirtualTime t);
    void sync_dma(bool attach);

    CardConfig card_config_;
    Board& board_;
    SbMixer mixer_;
    SbDsp dsp_;
    SbResampler live_;
    std::unique_ptr<SbWavRecorder> recording_;
    bool file_asked_ = false;  // the machine's WAV file was offered (or not) already
    bool line_ = false;
    bool claimed_;
};

}  // namespace emu
