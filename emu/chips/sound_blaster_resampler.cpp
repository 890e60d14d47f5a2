/*
 * Collects the card's frames in segments, one for each start of the stream, and filters them into
 * output frames on demand. A segment ties frame numbers to time by its start and period, both in
 * crystal ticks, so each output moment is turned into a fractional frame position and weighed with
 * the frames around it. Incoming frames are appended to the newest segment, while mix() reads up
 * to DELAY behind and then drops what it has passed. Frames that arrive before any start are
 * ignored, and calls to mix() are expected to move forward in time.
 */
#include "emu/chips/sound_blaster_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace emu {

namespace {

constexpr int HALF_WIDTH = 32;  // taps on each side when the rate goes up
constexpr int MAX_HALF_WIDTH = 128;
constexpr double CUTOFF = 0.92;  // of the lower Nyquist frequency

// The quotient is 0/0 at zero, where its limit is 1.
double sinc(double x) {
    if (std::abs(x) < 1e-9) return 1.0;
    return std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

// The window is 1 at the centre (0.42 + 0.5 + 0.08) and falls to 0 at both ends (0.42 - 0.5 +
// 0.08).
double blackman(double u) {  // u from -1 to 1
    return 0.42 + 0.5 * std::cos(std::numbers::pi * u) + 0.08 * std::cos(2 * std::numbers::pi * u);
}

}  // namespace

std::shared_ptr<const SbResampler::Kernel> SbResampler::kernel_for(double input_rate) const {
    auto kernel = std::make_shared<Kernel>();
    double ratio = std::max(1.0, input_rate / output_rate_);
    // Lowering the rate needs a longer filter for its narrower band: 44100 to 22050 Hz has a ratio
    // of 2 and gets 64 taps on each side. From a ratio of 4 on, the cap holds it at 128, which
    // bounds both the table and the work per output frame.
    kernel->half_width = std::min(MAX_HALF_WIDTH, static_cast<int>(std::ceil(HALF_WIDTH * ratio)));
    int taps = 2 * kernel->half_width;
    // The pass band in cycles per input frame.
    double band = CUTOFF * 0.5 * std::min(1.0, output_rate_ / input_rate);
    kernel->weights.resize(static_cast<size_t>(PHASES) * static_cast<size_t>(taps));
    for (int phase = 0; phase < PHASES; ++phase) {
        double fraction = static_cast<double>(phase) / PHASES;
        float* row = &kernel->weights[static_cast<size_t>(phase) * static_cast<size_t>(taps)];
        double sum = 0;
        for (int tap = 0; tap < taps; ++tap) {
            // Tap half_width - 1 is the frame at or just before the position, and the fraction
            // moves all taps relative to it. Dividing by half_width + 1 below keeps the outermost
            // taps just inside the window, where their weight is not forced to zero.
            double distance = (tap - kernel->half_width + 1) - fraction;
            double weight = 2 * band * sinc(2 * band * distance) *
                            blackman(distance / (kernel->half_width + 1));
            row[tap] = static_cast<float>(weight);
            sum += weight;
        }
        // Each phase passes a constant level unchanged.
        for (int tap = 0; tap < taps; ++tap) row[tap] = static_cast<float>(row[tap] / sum);
    }
    return kernel;
}

// Earlier segments stay, since mix() runs behind the card and may still need their ends. The
// filter depends only on the input rate, so a restart at the same rate shares the previous one
// instead of building the table again.
void SbResampler::stream_started(const SbFormat& format, VirtualTime first_frame) {
    format_ = format;
    Segment segment;
    segment.period =
        static_cast<double>(format.period_num) / static_cast<double>(format.period_den);
    segment.first = static_cast<double>(first_frame);
    bool same_rate = !segments_.empty() && segments_.back().period == segment.period;
    if (same_rate) segment.kernel = segments_.back().kernel;
    segments_.push_back(std::move(segment));
}

void SbResampler::stream_skipped(size_t count) {
    if (segments_.empty()) return;
    // Nothing before the newest run is asked for while no frames are heard.
    while (segments_.size() > 1) segments_.pop_front();
    Segment& segment = segments_.back();
    // Both the frames thrown away and those skipped count towards the index of the next one: base
    // 100 with 50 kept and 30 skipped becomes 180. The size has to be read before the vectors are
    // cleared.
    segment.base += static_cast<int64_t>(segment.left.size() + count);
    segment.left.clear();
    segment.right.clear();
}

void SbResampler::prepare_filter() {
    if (segments_.empty()) return;
    Segment& segment = segments_.back();
    // Working out the filter is not cheap; a run that is never heard does without.
    if (segment.kernel == nullptr)
        segment.kernel = kernel_for(static_cast<double>(CRYSTAL_HZ) / segment.period);
}

void SbResampler::stream_frames(const uint8_t* data, size_t count) {
    if (segments_.empty()) return;
    prepare_filter();
    Segment& segment = segments_.back();
    size_t frame_bytes = format_.frame_bytes();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* frame = data + i * frame_bytes;
        float values[2];
        for (size_t channel = 0; channel < format_.channels; ++channel) {
            // Both widths end up on the 16-bit scale: 8-bit 80h is 0, 00h is -32768 and FFh is
            // 32512. Wider samples are put together low byte first, and a mono value goes to both
            // sides.
            values[channel] = format_.bits == 8
                                  ? static_cast<float>((frame[channel] - 128) * 256)
                                  : static_cast<float>(static_cast<int16_t>(
                                        frame[2 * channel] | frame[2 * channel + 1] << 8));
        }
        segment.left.push_back(values[0]);
        segment.right.push_back(format_.channels == 2 ? values[1] : values[0]);
    }
    // Nothing asks for the sound (no output running): keep the newest part only.
    if (segment.left.size() > MAX_KEPT_FRAMES) {
        // Dropping half at once makes the costly erase rare, and moving base by the same amount
        // keeps the remaining frames at their old times.
        size_t drop = segment.left.size() / 2;
        segment.left.erase(segment.left.begin(),
                           segment.left.begin() + static_cast<ptrdiff_t>(drop));
        segment.right.erase(segment.right.begin(),
                            segment.right.begin() + static_cast<ptrdiff_t>(drop));
        segment.base += static_cast<int64_t>(drop);
    }
}

// Segments lie in order of their start, so the first match from the back is the one playing at t.
// A moment before the oldest start gets null, and mix() adds nothing for it.
const SbResampler::Segment* SbResampler::segment_at(double t) const {
    for (auto segment = segments_.rbegin(); segment != segments_.rend(); ++segment)
        if (segment->first <= t) return &*segment;
    return nullptr;
}

void SbResampler::sample(const Segment& segment, double t, float& left, float& right) const {
    left = 0;
    right = 0;
    // Besides leaving silence, this keeps the clamp below valid, as it needs at least one frame
    // for its upper bound not to fall under zero.
    if (segment.left.empty() || segment.kernel == nullptr) return;
    const Kernel& kernel = *segment.kernel;
    // With a half width of 32, position 10.25 gives frame 10 and phase 256; the taps run from
    // frame -21 to 42, and tap 31 falls on frame 10. Subtracting base turns these frame numbers
    // into vector indexes.
    double position = (t - segment.first) / segment.period;
    double whole = std::floor(position);
    auto phase = static_cast<size_t>((position - whole) * PHASES);
    int taps = 2 * kernel.half_width;
    const float* row =
        &kernel.weights[std::min<size_t>(phase, PHASES - 1) * static_cast<size_t>(taps)];
    auto first = static_cast<int64_t>(whole) - kernel.half_width + 1 - segment.base;
    auto last = static_cast<int64_t>(segment.left.size()) - 1;
    // Outside the frames kept, the DAC's level is the nearest one known.
    for (int tap = 0; tap < taps; ++tap) {
        int64_t index = std::clamp<int64_t>(first + tap, 0, last);
        left += row[tap] * segment.left[static_cast<size_t>(index)];
        right += row[tap] * segment.right[static_cast<size_t>(index)];
    }
}

// Adds to what the buffer already holds and does not limit the sum, so the caller clears it
// beforehand and deals with overflow past 16 bits.
void SbResampler::mix(VirtualTime from, VirtualTime to, int32_t* mix, size_t count) {
    if (segments_.empty() || count == 0) return;
    double step = static_cast<double>(to - from) / static_cast<double>(count);
    double start = static_cast<double>(from - DELAY);
    for (size_t i = 0; i < count; ++i) {
        double t = start + step * static_cast<double>(i);
        const Segment* segment = segment_at(t);
        if (segment == nullptr) continue;
        float left = 0;
        float right = 0;
        sample(*segment, t, left, right);
        mix[2 * i] += static_cast<int32_t>(std::lround(left));
        mix[2 * i + 1] += static_cast<int32_t>(std::lround(right));
    }
    forget_before(static_cast<double>(to - DELAY));
}

void SbResampler::forget_before(double t) {
    // Segments before the one playing at t are never asked for again.
    while (segments_.size() > 1 && segments_[1].first <= t) segments_.pop_front();
    Segment& segment = segments_.front();
    if (segment.first > t || segment.kernel == nullptr) return;
    auto position = static_cast<int64_t>((t - segment.first) / segment.period);
    // The earliest tap at this position is half_width - 1 frames back, so this leaves three frames
    // to spare. At position 10000 with a half width of 32 and base 0, frames below 9966 can go.
    // The bound of size - 1 keeps one frame at least, so that a late device still has a level to
    // repeat.
    int64_t keep_from = position - segment.kernel->half_width - 2;
    int64_t drop =
        std::min<int64_t>(keep_from - segment.base, static_cast<int64_t>(segment.left.size()) - 1);
    // Erasing in large steps keeps the cost per frame small.
    if (drop < 8192) return;
    segment.left.erase(segment.left.begin(), segment.left.begin() + drop);
    segment.right.erase(segment.right.begin(), segment.right.begin() + drop);
    segment.base += drop;
}

}  // namespace emu
