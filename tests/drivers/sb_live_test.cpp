// The same playback under the live clock, as a user hears it: ten seconds into the WAV file
// with every fault counter at 0, again while every core is kept busy by a known load, again
// with the program's thread held up halfway, and into the SDL2 audio device through its
// "dummy" and "disk" drivers. However busy the host, a held-up thread must not make the
// card play its ring unrefilled: the machine either catches up in order or leaves the
// stretch out.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "sb_playback.h"

namespace {

using namespace std::chrono_literals;

constexpr int64_t TEN_SECONDS = 10000;

// One thread per core doing floating-point work without a pause, for as long as it lives,
// at the lowest priority: every core is busy, as with a build in the background, but the
// load is bounded and known, so what the test measures is the machine and not how the
// host shares its cores among the test's own threads and whatever else runs.
class BusyCores {
  public:
    BusyCores() {
        unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            threads_.emplace_back([this, i] {
                (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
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

// The card played exactly the mixer's stream, into the file, with no fault, and `ms` of it.
void expect_clean_live_playback(const sb_playback::Setup& setup,
                                const sb_playback::Result& result) {
    EXPECT_EQ(result.underrun_bytes, 0u);
    EXPECT_EQ(result.dropped_irqs, 0u);
    EXPECT_EQ(result.starved_frames, 0u);
    // The run lasts `ms` of virtual time (a hold-up the machine left out is not in it), and
    // a little more when the host held the thread up at the very end.
    double seconds = static_cast<double>(result.played.size()) / 4 / result.rate;
    double wanted = static_cast<double>(setup.ms) / 1000;
    EXPECT_GE(seconds, wanted - 0.01);
    EXPECT_LT(seconds, wanted + 0.5);
    sb_playback::expect_mixers_stream(result);
    sb_playback::expect_wav_of(setup.wav_path, result);
}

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
    expect_clean_live_playback(setup, result);
}

TEST(SbLive, TenSecondsIntoTheWavFile) {
    play_live_into_wav(false);
}

TEST(SbLive, TenSecondsIntoTheWavFileWithEveryCoreBusy) {
    play_live_into_wav(true);
}

// Held up while waiting, shorter than the machine catches up (its interrupts then run late,
// each at its own moment) and longer (the stretch is left out), and held up mid-code, after
// the updates were switched off and before the card is stopped (the stretch counts as no
// time until the next wait): in no case does the card play stale data, and the sound has
// no gap.
TEST(SbLive, ThreadHeldUp) {
    struct Case {
        std::chrono::milliseconds halfway;
        std::chrono::milliseconds before_stop;
    };
    for (const Case c : {Case{120ms, 0ms}, Case{700ms, 0ms}, Case{0ms, 120ms}}) {
        SCOPED_TRACE(std::to_string(c.halfway.count()) + " ms halfway, " +
                     std::to_string(c.before_stop.count()) + " ms before the stop");
        TempDir dir;
        sb_playback::Setup setup;
        setup.time = emu::TimeMode::live;
        setup.ms = 2000;
        setup.hold_up = c.halfway;
        setup.hold_up_before_stop = c.before_stop;
        setup.wav_path = (dir.path() / "held.wav").string();
        sb_playback::Result result;
        sb_playback::play(setup, result);
        if (HasFatalFailure()) return;
        expect_clean_live_playback(setup, result);
    }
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
        // A cushion as long as the machine catches up over: a thread the host holds up for
        // less is made good in order before the device runs dry, however busy the host is;
        // starvation here means the machine itself did not keep the device fed.
        setup.latency_ms = 250;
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
