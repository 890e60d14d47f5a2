/*
 * Turns a DMA transfer into a steady run of DAC frames for the listeners. start() sets up the
 * transfer, render_until() plays or holds frames up to a given time, and next_event() says when
 * the stream next has something to do by itself. Time is counted in whole frames from origin_, so
 * rounding does not build up over a long run. At a block's end the owner is told through events_,
 * and an ended transfer leaves the DAC holding its last level for a while before the stream stops.
 */
#include "emu/chips/sound_blaster_stream.h"

#include <algorithm>

namespace emu {

namespace {

// An idle DAC keeps its clock this long, so a transfer restarted late (a slow interrupt
// handler on a 1.x card) shows its gap as held frames rather than vanishing from the output.
constexpr VirtualTime IDLE_HOLD = from_ms(250);

uint8_t sign_bit(bool flip) {
    return flip ? 0x80 : 0x00;
}

}  // namespace

// Adds half the divisor to round to the nearest hertz, so 11025.5 gives 11026. The 128-bit type
// leaves room for the product.
uint32_t SbFormat::rate() const {
    Int128 numerator = static_cast<Int128>(period_den) * CRYSTAL_HZ * 2 + period_num;
    return static_cast<uint32_t>(numerator / (static_cast<Int128>(period_num) * 2));
}

void SbStream::remove_listener(SbStreamListener& listener) {
    std::erase(listeners_, &listener);
}

VirtualTime SbStream::frame_time(int64_t frame) const {
    return origin_ - scale(-frame, format_.period_num, format_.period_den);
}

int64_t SbStream::frames_due(VirtualTime t) const {
    if (t < origin_) return 0;
    return scale(t - origin_, format_.period_den, format_.period_num);
}

// A partial frame counts as a whole one: 5 samples in stereo take 3 frames and leave samples_left_
// at -1, which is why render_until() tests for zero or less. The minimum of 1 makes each pass
// advance.
int64_t SbStream::frames_to_block_end() const {
    int64_t channels = format_.channels;
    return std::max<int64_t>(1, (samples_left_ + channels - 1) / channels);
}

void SbStream::start(const SbTransfer& transfer, VirtualTime now) {
    // A transfer in the format already running carries on with the same clock and level, so
    // listeners see no break.
    if (!running_ || !(format_ == transfer.format)) {
        if (running_)
            for (SbStreamListener* listener : listeners_) listener->stream_stopped();
        // The format goes in first because silence() and frame_time() both work from it. The first
        // frame falls due one period after origin_, hence the time of frame 1 for the listeners.
        format_ = transfer.format;
        running_ = true;
        origin_ = now;
        frames_done_ = 0;
        silence(level_.data());
        for (SbStreamListener* listener : listeners_)
            listener->stream_started(format_, frame_time(1));
    }
    transfer_ = transfer;
    active_ = true;
    paused_ = false;
    waiting_ = false;
    finish_after_block_ = false;
    samples_left_ = std::max<uint32_t>(1, transfer.block_samples);
}

void SbStream::stop() {
    if (running_)
        for (SbStreamListener* listener : listeners_) listener->stream_stopped();
    running_ = false;
    active_ = false;
    paused_ = false;
    waiting_ = false;
    finish_after_block_ = false;
}

VirtualTime SbStream::next_event() const {
    if (!running_) return NEVER;
    if (fetching()) return frame_time(frames_done_ + frames_to_block_end());
    if (!active_) return frame_time(idle_until_);
    // An active transfer that is not fetching has no event of its own; a call from outside has to
    // move it on.
    return NEVER;
}

void SbStream::render_until(VirtualTime t) {
    if (!running_) return;
    int64_t due = frames_due(t);
    while (running_) {
        // Tested before the due count, so that the stream stops at the very moment its hold runs
        // out even when no further frame is due.
        if (!active_ && frames_done_ >= idle_until_) {
            stop();
            break;
        }
        if (frames_done_ >= due) break;
        int64_t left = std::min(due - frames_done_, static_cast<int64_t>(CHUNK_FRAMES));
        if (fetching()) {
            // Stopping at the block's end lets end_block() run at its exact frame, and the next
            // pass then looks at the state afresh.
            play_frames(std::min(left, frames_to_block_end()));
            if (samples_left_ <= 0) end_block();
        } else if (!active_) {
            hold_frames(std::min(left, idle_until_ - frames_done_));
        } else {
            hold_frames(left);
        }
    }
}

void SbStream::play_frames(int64_t count) {
    size_t frame_bytes = format_.frame_bytes();
    auto wanted = static_cast<size_t>(count);
    size_t got = transfer_.channel != nullptr
                     ? transfer_.channel->pull(fetched_.data(), wanted * frame_bytes) / frame_bytes
                     : 0;
    // Flipping the top bit of each sample turns signed data into unsigned and back.
    uint8_t flip = sign_bit(transfer_.flip_sign);
    // Samples have their low byte first, so the sign is in the last byte: each byte of 8-bit data,
    // every second one of 16-bit data.
    size_t sample_bytes = format_.bits / 8;
    for (size_t i = 0; i < got * frame_bytes; ++i)
        if (i % sample_bytes == sample_bytes - 1) fetched_[i] ^= flip;
    // The level is saved before muting, so the true one returns when the sound does. Muted data is
    // still pulled and counted, which keeps the block's length and its interrupt unchanged.
    if (got > 0) std::copy_n(&fetched_[(got - 1) * frame_bytes], frame_bytes, level_.begin());
    if (muted_) {
        for (size_t i = 0; i < got; ++i) silence(&fetched_[i * frame_bytes]);
    }
    emit(fetched_.data(), got);
    samples_left_ -= static_cast<int64_t>(got) * format_.channels;
    frames_done_ += static_cast<int64_t>(got);
    // The DSP waited for data the channel did not give; the DAC kept its level meanwhile.
    if (got < wanted) hold_frames(count - static_cast<int64_t>(got));
}

void SbStream::hold_frames(int64_t count) {
    size_t frame_bytes = format_.frame_bytes();
    std::array<uint8_t, MAX_FRAME_BYTES> frame = level_;
    if (muted_) silence(frame.data());
    auto frames = static_cast<size_t>(count);
    for (size_t i = 0; i < frames; ++i)
        std::copy_n(frame.begin(), frame_bytes, &out_[i * frame_bytes]);
    emit(out_.data(), frames);
    frames_done_ += count;
}

void SbStream::end_block() {
    bool ended = !transfer_.auto_init || finish_after_block_;
    if (ended) {
        active_ = false;
        // The hold is turned into frames at the current rate: 250 ms at 8000 Hz is 2000 frames.
        idle_until_ = frames_done_ + scale(IDLE_HOLD, format_.period_den, format_.period_num);
    } else {
        samples_left_ = transfer_.block_samples;
    }
    if (!events_.block_done(transfer_.irq, ended) && !ended) waiting_ = true;
}

void SbStream::emit(const uint8_t* data, size_t count) {
    if (count == 0) return;
    for (SbStreamListener* listener : listeners_) listener->stream_frames(data, count);
}

// The middle of the range is 80h for unsigned 8-bit samples and zero for signed 16-bit ones.
void SbStream::silence(uint8_t* frame) const {
    size_t sample_bytes = format_.bits / 8;
    for (size_t i = 0; i < format_.frame_bytes(); ++i) frame[i] = sample_bytes == 1 ? 0x80 : 0x00;
}

}  // namespace emu
