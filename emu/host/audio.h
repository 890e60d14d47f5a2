// Where card output goes. A card is an AudioSource: asked for the frames of a stretch of
// virtual time, it renders up to its end (it has already rendered up to each of its port
// writes, so register changes land on the right frame) and adds them in. The AudioOutput
// asks every source for each block of frames at one output rate, mixes them and hands the
// block to the sink: a WAV file, the live device, or nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emu/core/scheduler.h"

namespace emu {

class AudioSink {
  public:
    virtual ~AudioSink() = default;
    // Interleaved stereo frames at the output rate.
    virtual void write(const int16_t* frames, size_t count) = 0;
    // Finishes the output (completes a file, stops a device); later writes are ignored.
    virtual void close() {}
    // A sink that records a file hands it to a card that records its own stream (at the
    // card's rate and format) and writes no more mixed frames; it returns the file's path,
    // or an empty text when it has no file to give (the live device, none, or given already).
    [[nodiscard]] virtual std::string hand_over_file() { return {}; }
    // Why the sound could not all be written (a full disk), or nothing.
    [[nodiscard]] virtual std::string error() const { return {}; }
    // Virtual time left out a stretch the host held the machine up for: from here on the
    // frames come at the device's own pace, so a device must build its cushion up again.
    virtual void resume_after_gap() {}
    // False when mixed frames written now go nowhere (no sink, a closed one, or a file
    // handed to a card), so a card need not make them at the output rate.
    [[nodiscard]] virtual bool takes_frames() const { return true; }
};

class NullSink : public AudioSink {
  public:
    void write(const int16_t* /*frames*/, size_t /*count*/) override {}
    [[nodiscard]] bool takes_frames() const override { return false; }
};

class AudioSource {
  public:
    virtual ~AudioSource() = default;
    // Adds `count` interleaved stereo frames covering [from, to) into `mix` (full scale
    // is that of 16-bit samples; the output clips the sum). Output frame k starts at
    // time_of_cycle(k, rate), so the first one here is frame scale(from, rate, CRYSTAL_HZ).
    virtual void mix(VirtualTime from, VirtualTime to, int32_t* mix, size_t count) = 0;
};

class AudioOutput : public TimedDevice {
  public:
    static constexpr size_t BLOCK_FRAMES = 256;

    AudioOutput(uint32_t rate, AudioSink& sink);

    [[nodiscard]] uint32_t rate() const { return rate_; }
    void set_sink(AudioSink& sink) { sink_ = &sink; }
    [[nodiscard]] AudioSink& sink() const { return *sink_; }
    void add_source(AudioSource& source) { sources_.push_back(&source); }
    void remove_source(AudioSource& source);
    [[nodiscard]] uint64_t frames_written() const { return done_; }

    [[nodiscard]] VirtualTime next_event() const override;
    // Writes every frame due by `t`.
    void run_until(VirtualTime t) override;

  private:
    uint32_t rate_;
    AudioSink* sink_;
    std::vector<AudioSource*> sources_;
    uint64_t done_ = 0;
    std::vector<int32_t> mix_;
    std::vector<int16_t> out_;
};

}  // namespace emu
