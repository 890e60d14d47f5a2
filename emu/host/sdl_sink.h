// The live audio device, through SDL2. Frames go into a FrameFifo; SDL's callback thread
// takes them out and plays silence (counted as starvation) when the FIFO runs dry. Playback
// starts once the FIFO holds the latency's worth, so the device has a cushion from the start,
// and so again after the machine left out a stretch of time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "emu/core/faults.h"
#include "emu/host/audio.h"
#include "emu/host/frame_fifo.h"

namespace emu {

class SdlSink : public AudioSink {
  public:
    // Null when no audio device can be opened, with the audio library's reason in `why`.
    // The library's own complaints while it probes (ALSA's lines) are kept off the terminal.
    [[nodiscard]] static std::unique_ptr<SdlSink> open(uint32_t rate, uint32_t latency_frames,
                                                       FaultCounters& faults, std::string& why);
    SdlSink(const SdlSink&) = delete;
    SdlSink& operator=(const SdlSink&) = delete;
    ~SdlSink() override;

    void write(const int16_t* frames, size_t count) override;
    void close() override;
    void resume_after_gap() override { refilling_.store(true); }
    [[nodiscard]] bool takes_frames() const override { return !closed_; }
    [[nodiscard]] size_t queued() const { return fifo_.size(); }

  private:
    SdlSink(uint32_t latency_frames, FaultCounters& faults);
    static void callback(void* self, uint8_t* stream, int length);

    FrameFifo fifo_;
    uint32_t latency_frames_;
    FaultCounters& faults_;
    uint32_t device_ = 0;
    bool playing_ = false;
    std::atomic<bool> refilling_{false};  // set by the machine, cleared by the callback
    bool closed_ = false;
};

}  // namespace emu
