// The Sound Blaster's output side: the DAC clock that plays one frame per period, the DMA
// transfer that feeds it, and the block counter that ends a transfer or interrupts. It works
// in virtual time and lazily: whoever needs the card up to date (a port access, the 8237
// being read, the audio output, the block's end) calls render_until, and every frame due by
// then is fetched and handed to the listeners with exactly the bytes the card played.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "emu/chips/dma.h"
#include "emu/core/time.h"

namespace emu {

// What the DAC plays: the file layout of PCM WAV, 8-bit unsigned or 16-bit signed
// little-endian samples, left first.
struct SbFormat {
    uint8_t channels = 1;
    uint8_t bits = 8;
    // Crystal ticks per frame, as the fraction num / den, so no rate drifts.
    int64_t period_num = CRYSTAL_HZ;
    int64_t period_den = 22050;

    [[nodiscard]] size_t frame_bytes() const { return size_t{channels} * bits / 8; }
    // Frames a second, to the nearest whole number.
    [[nodiscard]] uint32_t rate() const;
    friend bool operator==(const SbFormat&, const SbFormat&) = default;
};

enum class SbIrq : uint8_t { eight_bit, sixteen_bit };

struct SbTransfer {
    DmaChannel* channel = nullptr;  // null: nothing comes (no such channel on the machine)
    SbFormat format;
    bool flip_sign = false;  // the samples arrive signed where the format is not, or the reverse
    bool auto_init = false;
    uint32_t block_samples = 1;  // samples of one block, both channels counted
    SbIrq irq = SbIrq::eight_bit;
};

class SbStreamListener {
  public:
    virtual ~SbStreamListener() = default;
    // The DAC starts playing frames of `format`; the first of them at `first_frame`.
    virtual void stream_started(const SbFormat& format, VirtualTime first_frame) = 0;
    // The next `count` frames, in the format's layout.
    virtual void stream_frames(const uint8_t* data, size_t count) = 0;
    // The DAC stopped (a reset, or long idle); the output keeps its last level.
    virtual void stream_stopped() = 0;
};

class SbStreamEvents {
  public:
    virtual ~SbStreamEvents() = default;
    // The last sample of a block was fetched; `ended` when the transfer stops there. Returns
    // false to hold the next block until resume() (the 16 waits for an interrupt's ack).
    virtual bool block_done(SbIrq irq, bool ended) = 0;
};

class SbStream {
  public:
    explicit SbStream(SbStreamEvents& events) : events_(events) {}
    SbStream(const SbStream&) = delete;
    SbStream& operator=(const SbStream&) = delete;

    void add_listener(SbStreamListener& listener) { listeners_.push_back(&listener); }
    void remove_listener(SbStreamListener& listener);

    // Starts a transfer. When the DAC already runs in this format it keeps its clock, so a
    // transfer that follows another in time goes on without a gap; otherwise the clock starts
    // now and the first frame comes one period later.
    void start(const SbTransfer& transfer, VirtualTime now);
    // The DSP's pause and continue commands.
    void set_paused(bool paused) { paused_ = paused; }
    // Auto-init ends at the end of the current block.
    void finish_after_block() { finish_after_block_ = true; }
    // The held block goes on.
    void resume() { waiting_ = false; }
    // A reset: the transfer ends and the DAC stops.
    void stop();
    // Speaker off: the DAC's level is not heard.
    void set_muted(bool muted) { muted_ = muted; }

    void render_until(VirtualTime t);
    // When the current block ends, or when an idle DAC stops; NEVER when nothing is due.
    [[nodiscard]] VirtualTime next_event() const;

    [[nodiscard]] bool transferring() const { return active_; }
    [[nodiscard]] bool waiting() const { return waiting_; }
    [[nodiscard]] bool paused() const { return paused_; }
    [[nodiscard]] const SbTransfer& transfer() const { return transfer_; }
    [[nodiscard]] bool running() const { return running_; }
    [[nodiscard]] const SbFormat& format() const { return format_; }

  private:
    static constexpr size_t CHUNK_FRAMES = 1024;
    static constexpr size_t MAX_FRAME_BYTES = 4;

    [[nodiscard]] VirtualTime frame_time(int64_t frame) const;
    [[nodiscard]] int64_t frames_due(VirtualTime t) const;
    [[nodiscard]] int64_t frames_to_block_end() const;
    [[nodiscard]] bool fetching() const { return active_ && !paused_ && !waiting_; }
    void play_frames(int64_t count);
    void hold_frames(int64_t count);
    void end_block();
    void emit(const uint8_t* data, size_t count);
    void silence(uint8_t* frame) const;

    SbStreamEvents& events_;
    std::vector<SbStreamListener*> listeners_;
    SbFormat format_;
    bool running_ = false;
    VirtualTime origin_ = 0;  // frame n plays at origin_ + n periods
    int64_t frames_done_ = 0;
    int64_t idle_until_ = 0;  // the frame at which an idle DAC stops

    SbTransfer transfer_;
    bool active_ = false;
    bool paused_ = false;
    bool waiting_ = false;
    bool finish_after_block_ = false;
    int64_t samples_left_ = 0;
    bool muted_ = false;

    std::array<uint8_t, MAX_FRAME_BYTES> level_{};  // the DAC's last frame
    std::vector<uint8_t> fetched_ = std::vector<uint8_t>(CHUNK_FRAMES * MAX_FRAME_BYTES);
    std::vector<uint8_t> out_ = std::vector<uint8_t>(CHUNK_FRAMES * MAX_FRAME_BYTES);
};

}  // namespace emu
