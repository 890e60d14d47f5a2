// The Sound Blaster as the live audio device hears it: the DAC's frames, at whatever rate
// the card plays, turned into frames at the device's rate by a band-limited interpolator
// (a Blackman-windowed sinc, 64 taps wide when raising the rate and wider in proportion when
// lowering it, cut off just below the lower of the two Nyquist frequencies, 1024 phases). It
// runs a fixed 10 ms behind the card, so the taps after each output frame have been played
// at every rate from 3.2 kHz up; below that the last taps repeat the newest frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "emu/chips/sound_blaster_stream.h"
#include "emu/core/time.h"

namespace emu {

class SbResampler : public SbStreamListener {
  public:
    static constexpr VirtualTime DELAY = from_ms(10);

    explicit SbResampler(uint32_t output_rate) : output_rate_(output_rate) {}

    void stream_started(const SbFormat& format, VirtualTime first_frame) override;
    void stream_frames(const uint8_t* data, size_t count) override;
    void stream_stopped() override {}
    // The next `count` frames play unheard: nothing of them is kept or filtered, but the
    // frames after them keep their place in time.
    void stream_skipped(size_t count);
    // Makes the newest run's filter now rather than with its first frame heard, so that a
    // device that is listening does not wait for it while the frames are due.
    void prepare_filter();

    // Adds `count` stereo frames spread evenly over [from, to): the card's output DELAY
    // before each of those moments.
    void mix(VirtualTime from, VirtualTime to, int32_t* mix, size_t count);

  private:
    // The interpolation filter for one pair of rates.
    struct Kernel {
        int half_width = 0;          // taps on each side of the position
        std::vector<float> weights;  // PHASES rows of 2 * half_width taps
    };
    // The frames of one run of the DAC at one rate.
    struct Segment {
        double first = 0;   // when the segment's frame 0 played
        double period = 1;  // crystal ticks per frame
        int64_t base = 0;   // the index of left[0]; older frames are forgotten
        std::vector<float> left;
        std::vector<float> right;
        std::shared_ptr<const Kernel> kernel;  // made with the first frame heard
    };

    static constexpr int PHASES = 1024;
    static constexpr size_t MAX_KEPT_FRAMES = size_t{1} << 20;

    [[nodiscard]] std::shared_ptr<const Kernel> kernel_for(double input_rate) const;
    [[nodiscard]] const Segment* segment_at(double t) const;
    void sample(const Segment& segment, double t, float& left, float& right) const;
    void forget_before(double t);

    uint32_t output_rate_;
    std::deque<Segment> segments_;
    SbFormat format_;
};

}  // namespace emu
