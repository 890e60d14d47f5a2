// The same playback under the live clock, as a user hears it: ten seconds into the WAV file
// with every fault counter at 0, again while every core is kept busy, and into the SDL2
// audio device through its "dummy" and "disk" drivers.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "sb_playback.h"

namespace {

constexpr int64_t TEN_SECONDS = 10000;

// One thread per core doing floating-point work without a pause, for as long as it lives.
class BusyCores {
  public:
    BusyCores() {
        unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            threads_.emplace_back([this, i] {
                double x = 1.0 + i;
                while (!stop_.load(std::memory_order_relaxed)) x = std::sqrt(x * x + 1.0);
                sink_.store(x, std::memory_order_relaxed);
            });
        }
    }
    ~BusyCores() {
        stop_ = true;
        for (std::thread& thread : threads_) thread.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::atomic<double> sink_{0};
    std::vector<std::thread> threads_;
};

void play_live_into_wav(bool loaded) {
    TempDir dir;
    sb_playback::Setup setup;
    setup.time = emu::TimeMode::live;
    setup.ms = TEN_SECONDS;
    setup.wav_path = (dir.path() / "live.wav").string();
    sb_playback::Result result;
    {
        std::optional<BusyCores> load;
        if (loaded) load.emplace();
        sb_playback::play(setup, result);
    }
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(result.underrun_bytes, 0u);
    EXPECT_EQ(result.dropped_irqs, 0u);
    EXPECT_EQ(result.starved_frames, 0u);
    // Ten seconds of wall time are ten seconds of sound (and a little more when the host held
    // the thread up at the very end).
    double seconds = static_cast<double>(result.played.size()) / 4 / result.rate;
    EXPECT_GE(seconds, 9.99);
    EXPECT_LT(seconds, 10.5);
    sb_playback::expect_mixers_stream(result);
    sb_playback::expect_wav_of(setup.wav_path, result);
}

TEST(SbLive, TenSecondsIntoTheWavFile) {
    play_live_into_wav(false);
}

TEST(SbLive, TenSecondsIntoTheWavFileWithEveryCoreBusy) {
    play_live_into_wav(true);
}

TEST(SbLive, IntoTheSdlDevice) {
    TempDir dir;
    std::string raw = (dir.path() / "sdl.raw").string();
    for (const char* driver : {"dummy", "disk"}) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        sb_playback::Setup setup;
        setup.time = emu::TimeMode::live;
        setup.sink = emu::SinkKind::live;
        setup.ms = 3000;
        // SDL's dummy and disk drivers wait whole milliseconds per buffer of 512 frames, so
        // only at a rate where that is exact (16 ms at 32000 Hz) do they take frames no faster
        // than a real device would.
        setup.audio_rate = 32000;
        sb_playback::Result result;
        sb_playback::play(setup, result);
        if (HasFatalFailure()) return;
        EXPECT_EQ(result.underrun_bytes, 0u) << driver;
        EXPECT_EQ(result.starved_frames, 0u) << driver;
        sb_playback::expect_mixers_stream(result);
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    // The disk driver wrote what the device played: the card's sound, resampled.
    std::vector<uint8_t> written = read_file(raw);
    ASSERT_GT(written.size(), 32000u * 4);
    size_t loud = 0;
    for (size_t i = 0; i + 1 < written.size(); i += 2) {
        auto sample = static_cast<int16_t>(written[i] | written[i + 1] << 8);
        if (std::abs(sample) > 1000) ++loud;
    }
    EXPECT_GT(loud, written.size() / 8);
}

}  // namespace
