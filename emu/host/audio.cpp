/*
 * Renders the frames due in blocks; times are derived from the running count done_, so rounding
 * never adds up.
 */
#include "emu/host/audio.h"

#include <algorithm>

namespace emu {

AudioOutput::AudioOutput(uint32_t rate, AudioSink& sink)
    : rate_(rate), sink_(&sink), mix_(BLOCK_FRAMES * 2), out_(BLOCK_FRAMES * 2) {}

void AudioOutput::remove_source(AudioSource& source) {
    std::erase(sources_, &source);
}

VirtualTime AudioOutput::next_event() const {
    // At 44100 Hz with nothing written, frame 256 is due at tick 83117, rounded up so that
    // run_until's floor gives exactly 256 frames and the deadline moves on.
    return time_of_cycle(static_cast<int64_t>(done_ + BLOCK_FRAMES), rate_);
}

void AudioOutput::run_until(VirtualTime t) {
    auto due = static_cast<uint64_t>(scale(t, rate_, CRYSTAL_HZ));
    while (done_ < due) {
        size_t count = static_cast<size_t>(std::min<uint64_t>(BLOCK_FRAMES, due - done_));
        VirtualTime from = time_of_cycle(static_cast<int64_t>(done_), rate_);
        VirtualTime to = time_of_cycle(static_cast<int64_t>(done_ + count), rate_);
        // Sources add to what is there, so the last block must be cleared first.
        std::fill(mix_.begin(), mix_.end(), 0);
        for (AudioSource* source : sources_) source->mix(from, to, mix_.data(), count);
        for (size_t i = 0; i < count * 2; ++i)
            out_[i] = static_cast<int16_t>(std::clamp<int32_t>(mix_[i], -32768, 32767));
        sink_->write(out_.data(), count);
        done_ += count;
    }
}

}  // namespace emu
