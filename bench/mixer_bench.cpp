// The mixer against the ideal loop for the same work: 10 seconds at 44100 Hz of 4, 8 and 32
// looping voices in each output format. The ideal loop does the same table look-ups and
// additions over plain arrays, with no windows and no end handling. Both report voice
// frames per second; the mixer's run also times the ideal loop between its own renders and
// reports mixer speed / ideal speed as "ratio", so that a busy machine affects both alike.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emu/core/machine.h"
#include "modlib/sample_info.h"
#include "platform/host/backend.h"
#include "sound/driver.h"
#include "sound/mixer.h"
#include "sound/mixer_tables.h"
#include "sound/voice.h"

namespace {

constexpr uint32_t RATE = 44100;
constexpr uint32_t FRAMES = 10 * RATE;
constexpr uint32_t SAMPLE_BYTES = 65536;  // the ideal loop's index wraps at 16 bits by itself
constexpr uint16_t RING_BYTES = 8192;
constexpr uint8_t SAMPLE_VALUE = 0x5A;

struct Work {
    uint8_t voices;
    bool wide;
    bool stereo;
};

Work work_of(const benchmark::State& state) {
    return Work{static_cast<uint8_t>(state.range(0)), state.range(1) != 0, state.range(2) != 0};
}

uint32_t voice_frequency(uint8_t voice) {
    return 8000 + 1500u * voice;
}
uint8_t voice_panning(uint8_t voice) {
    return static_cast<uint8_t>(voice * 37);
}

double voice_frames(const Work& work) {
    return static_cast<double>(work.voices) * FRAMES;
}

// A file of the sample's bytes for the mixer to load, removed at the end of the scope.
class SampleFile {
  public:
    SampleFile()
        : path_(std::filesystem::temp_directory_path() /
                ("mixer_bench_" + std::to_string(::getpid()) + ".raw")) {
        std::ofstream file(path_, std::ios::binary);
        std::vector<char> bytes(SAMPLE_BYTES, static_cast<char>(SAMPLE_VALUE));
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~SampleFile() { std::filesystem::remove(path_); }
    SampleFile(const SampleFile&) = delete;
    SampleFile& operator=(const SampleFile&) = delete;
    [[nodiscard]] std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// The mixer on the virtual PC with every voice looping over one sample, rendering into a
// ring buffer in conventional memory as the Sound Blaster driver does.
class MixerRun {
  public:
    explicit MixerRun(const Work& work) : installed_(machine_) {
        mixing_rate = RATE;
        mode_flags =
            static_cast<uint16_t>((work.wide ? MODE_16BIT : 0) | (work.stereo ? MODE_STEREO : 0));
        voice_count = work.voices;
        ready_ = mixer_init() != 0;
        file_ = file_open(sample_.path().c_str());
        handle_ = mixer_sample_load(file_, SAMPLE_BYTES, 0, SAMPLE_BYTES, SAMPLE_LOOP);
        ready_ = ready_ && handle_ >= 0;
        mixer_start();
        for (uint8_t v = 0; v < work.voices; ++v) {
            voice_play(v, handle_, 0, SAMPLE_BYTES, 0, SAMPLE_BYTES, SAMPLE_LOOP);
            voice_set_frequency(v, voice_frequency(v));
            voice_set_volume(v, 64);
            voice_set_panning(v, voice_panning(v));
        }
        ring_ = FarPtr{dos_alloc(RING_BYTES), 0};
        bytes_ = FRAMES * mixer_frame_bytes(mode_flags);
    }
    ~MixerRun() {
        mixer_sample_unload(handle_);
        mixer_exit();
        file_close(file_);
    }
    MixerRun(const MixerRun&) = delete;
    MixerRun& operator=(const MixerRun&) = delete;

    [[nodiscard]] bool ready() const { return ready_ && ring_.segment != 0; }

    void render() {
        for (uint32_t done = 0; done < bytes_;) {
            uint32_t rest = bytes_ - done;
            done +=
                mixer_render(ring_, static_cast<uint16_t>(rest < RING_BYTES ? rest : RING_BYTES));
        }
        benchmark::DoNotOptimize(platform_memory[far_linear(ring_)]);
    }

  private:
    emu::Machine machine_{emu::test_config()};
    PlatformInstall installed_;
    SampleFile sample_;
    int16_t file_ = -1;
    int16_t handle_ = -1;
    bool ready_ = false;
    FarPtr ring_{0, 0};
    uint32_t bytes_ = 0;
};

// The same work with nothing but the arithmetic: a sample whose index wraps by itself, near
// tables, a near output buffer that each chunk overwrites as a ring-buffer stretch would.
class IdealRun {
  public:
    explicit IdealRun(const Work& work)
        : work_(work),
          sample_(SAMPLE_BYTES, SAMPLE_VALUE),
          tables_(65 * 256),
          output8_(OUTPUT8_TABLE_SIZE, 0x80),
          voices_(work.voices),
          out_(RING_BYTES) {
        for (size_t i = 0; i < tables_.size(); ++i) tables_[i] = static_cast<int16_t>(i % 251);
        for (uint8_t v = 0; v < work.voices; ++v) {
            voices_[v].increment = voice_frequency(v) * 65536 / RATE;
            voices_[v].left = &tables_[static_cast<size_t>(v % 65) * 256];
            voices_[v].right = &tables_[static_cast<size_t>((v + 7) % 65) * 256];
        }
    }

    void render() {
        if (work_.wide && work_.stereo) render_as<true, 2>();
        if (work_.wide && !work_.stereo) render_as<true, 1>();
        if (!work_.wide && work_.stereo) render_as<false, 2>();
        if (!work_.wide && !work_.stereo) render_as<false, 1>();
        benchmark::DoNotOptimize(out_.data());
        benchmark::ClobberMemory();
    }

  private:
    struct Voice {
        uint32_t step = 0;
        uint32_t increment = 0;
        const int16_t* left = nullptr;
        const int16_t* right = nullptr;
    };

    template <uint8_t Channels>
    void add_voice(uint16_t* mix, uint32_t frames, Voice& voice) {
        const uint8_t* sample = sample_.data();
        uint32_t step = voice.step;
        // Unrolled as the mixer's loop is, so that only the windows and bookkeeping differ.
#pragma GCC unroll 32
        for (uint32_t i = 0; i < frames; ++i) {
            uint8_t byte = sample[step >> 16];
            mix[0] = static_cast<uint16_t>(mix[0] + voice.left[byte]);
            if constexpr (Channels == 2) mix[1] = static_cast<uint16_t>(mix[1] + voice.right[byte]);
            mix += Channels;
            step += voice.increment;
        }
        voice.step = step;
    }

    template <bool Wide, uint8_t Channels>
    void render_as() {
        std::array<uint16_t, MIXER_CHUNK_FRAMES * 2> mix{};
        for (uint32_t frames = FRAMES; frames > 0;) {
            uint32_t n = frames < MIXER_CHUNK_FRAMES ? frames : MIXER_CHUNK_FRAMES;
            uint32_t words = n * Channels;
            for (uint32_t i = 0; i < words; ++i) mix[i] = Wide ? 0 : OUTPUT8_BIAS;
            for (Voice& voice : voices_) add_voice<Channels>(mix.data(), n, voice);
            for (uint32_t i = 0; i < words; ++i) {
                if constexpr (Wide) {
                    out_[2 * i] = static_cast<uint8_t>(mix[i]);
                    out_[2 * i + 1] = static_cast<uint8_t>(mix[i] >> 8);
                } else {
                    out_[i] = output8_[mix[i] & (OUTPUT8_TABLE_SIZE - 1)];
                }
            }
            frames -= n;
        }
    }

    Work work_;
    std::vector<uint8_t> sample_;
    std::vector<int16_t> tables_;
    std::vector<uint8_t> output8_;
    std::vector<Voice> voices_;
    std::vector<uint8_t> out_;
};

double seconds_of(void (*run)(void*), void* what) {
    auto start = std::chrono::steady_clock::now();
    run(what);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void mixer(benchmark::State& state) {
    Work work = work_of(state);
    MixerRun run(work);
    if (!run.ready()) {
        state.SkipWithError("the mixer could not be set up");
        return;
    }
    IdealRun ideal(work);
    double mixer_seconds = 0;
    double ideal_seconds = 0;
    for (auto _ : state) {
        mixer_seconds += seconds_of([](void* r) { static_cast<MixerRun*>(r)->render(); }, &run);
        state.PauseTiming();
        ideal_seconds += seconds_of([](void* r) { static_cast<IdealRun*>(r)->render(); }, &ideal);
        state.ResumeTiming();
    }
    state.counters["voice_frames/s"] =
        benchmark::Counter(voice_frames(work), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio"] = ideal_seconds / mixer_seconds;
}

void ideal(benchmark::State& state) {
    Work work = work_of(state);
    IdealRun run(work);
    for (auto _ : state) run.render();
    state.counters["voice_frames/s"] =
        benchmark::Counter(voice_frames(work), benchmark::Counter::kIsIterationInvariantRate);
}

// Arguments: voices, 16-bit, stereo.
void formats(benchmark::internal::Benchmark* b) {
    b->ArgNames({"voices", "16bit", "stereo"});
    for (int64_t wide : {0, 1}) {
        for (int64_t stereo : {0, 1}) {
            for (int64_t voices : {4, 8, 32}) b->Args({voices, wide, stereo});
        }
    }
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(mixer)->Apply(formats);
BENCHMARK(ideal)->Apply(formats);
