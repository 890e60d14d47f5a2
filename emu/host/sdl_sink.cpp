#include "emu/host/sdl_sink.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace emu {

namespace {

// Standard error goes to /dev/null for as long as it lives: the audio libraries below SDL
// print their probing failures there themselves, a dozen lines for a missing sound card.
class QuietStandardError {
  public:
    QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
    ~QuietStandardError() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

  private:
    int saved_;
};

}  // namespace

SdlSink::SdlSink(uint32_t latency_frames, FaultCounters& faults)
    : fifo_(latency_frames * 4), latency_frames_(latency_frames), faults_(faults) {}

std::unique_ptr<SdlSink> SdlSink::open(uint32_t rate, uint32_t latency_frames,
                                       FaultCounters& faults, std::string& why) {
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlSink> sink(new SdlSink(latency_frames, faults));
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(rate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 512;
    wanted.callback = [](void* self, Uint8* stream, int length) { callback(self, stream, length); };
    wanted.userdata = sink.get();
    SDL_AudioSpec obtained{};
    sink->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (sink->device_ == 0) {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return sink;
}

SdlSink::~SdlSink() {
    close();
}

void SdlSink::close() {
    if (closed_) return;
    closed_ = true;
    SDL_CloseAudioDevice(device_);  // waits for a callback in progress
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSink::write(const int16_t* frames, size_t count) {
    if (closed_) return;
    fifo_.push(frames, count);
    if (!playing_ && fifo_.size() >= latency_frames_) {
        playing_ = true;
        SDL_PauseAudioDevice(device_, 0);
    }
}

void SdlSink::callback(void* self, uint8_t* stream, int length) {
    auto& sink = *static_cast<SdlSink*>(self);
    size_t wanted = static_cast<size_t>(length) / 4;
    auto* frames = reinterpret_cast<int16_t*>(stream);
    // After a gap the device waits for its cushion to fill again, as at the start: the
    // machine comes back at the device's own pace, so otherwise it would stay on the edge,
    // a little short at every call.
    bool refilling = sink.refilling_.load();
    if (refilling && sink.fifo_.size() >= sink.latency_frames_) {
        sink.refilling_.store(false);
        refilling = false;
    }
    size_t got = refilling ? 0 : sink.fifo_.pop(frames, wanted);
    if (got < wanted) {
        std::memset(frames + got * 2, 0, (wanted - got) * 4);
        sink.faults_.fifo_starved_frames.fetch_add(wanted - got, std::memory_order_relaxed);
    }
}

}  // namespace emu
