// A whole song rendered to a WAV file on the virtual PC in deterministic time, through the
// replay routine on the timer, the driver and the card: on the Sound Blaster 16 (software
// mixer, DMA) and on the Gravis Ultrasound (samples in card memory, the card mixing). The
// figure is realtime_x, song seconds per second of CPU time; an 8-channel MOD must render
// at least 100 times faster than it plays.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "busy_song.h"
#include "drivers/gus.h"
#include "drivers/sb.h"
#include "emu/core/machine.h"
#include "modlib/error_texts.h"
#include "platform/host/backend.h"
#include "player/playback.h"
#include "songview/driver_store.h"
#include "sound/driver.h"
#include "sound/timer.h"

namespace {

constexpr uint8_t CHANNELS = 8;

// The render runs on one thread, so the process's CPU time is its time on one core, whatever
// else the host is busy with.
double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The loudest 16-bit sample of the file's data, so that a render of silence shows.
double wav_peak(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    constexpr size_t HEADER = 44;
    int peak = 0;
    for (size_t i = HEADER; i + 1 < bytes.size(); i += 2) {
        const auto value = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                static_cast<uint8_t>(bytes[i + 1]) << 8);
        peak = std::max(peak, std::abs(int{value}));
    }
    return peak;
}

struct Temporary {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("render_bench_" + std::to_string(getpid()));
    Temporary() { std::filesystem::create_directories(folder); }
    ~Temporary() { std::filesystem::remove_all(folder); }
};

// One render; the song's length in seconds of virtual time, 0 on failure (with the reason
// given to the state).
double render(benchmark::State& state, emu::CardKind card, const std::string& module_path,
              const std::string& wav_path) {
    emu::MachineConfig config = emu::test_config();
    config.cards = {emu::default_card(card)};
    config.sink = emu::SinkKind::wav;
    config.wav_path = wav_path;
    config.console = [](std::string_view) {};
    emu::Machine machine{config};
    PlatformInstall installed{machine};

    driver_registry_clear();
    driver_register(&driver_sb);
    driver_register(&driver_gus);
    mixing_rate = 44100;
    mode_flags = MODE_STEREO | MODE_16BIT;
    voice_count = CHANNELS;
    device_number = 0;  // pick by detection, not what the run before found
    if (driver_init() != 1) {
        state.SkipWithError(last_error != nullptr ? last_error : "no driver");
        return 0;
    }
    // The samples go to the card (or the mixer's slots) while the song loads.
    auto store = std::make_unique<DriverSampleStore>();
    store->load_from(module_path.c_str());
    std::ifstream in(module_path, std::ios::binary);
    busy_song::LoadedSong song(
        {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});

    double seconds = 0;
    timer_install();
    if (song.loaded() && playback_start(song.view(), PlayerSettings{0, 1})) {
        const emu::VirtualTime start = machine.clock().now();
        while (playback_running()) machine.run_for(emu::from_ms(100));
        seconds = emu::to_seconds(machine.clock().now() - start);
        playback_stop();
    } else {
        state.SkipWithError("the song does not play");
    }
    timer_exit();
    song = busy_song::LoadedSong({});
    store.reset();
    driver_exit();
    driver_registry_clear();
    sb_reset();
    machine.shutdown();
    return seconds;
}

void render_song(benchmark::State& state, emu::CardKind card) {
    const Temporary temporary;
    const std::string module_path = (temporary.folder / "busy.mod").string();
    {
        const std::vector<uint8_t> bytes = busy_song::busy_mod(CHANNELS);
        std::ofstream(module_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    const std::string wav_path = (temporary.folder / "busy.wav").string();
    double song_seconds = 0;
    double cpu_seconds = 0;
    for (auto _ : state) {
        const double begin = process_cpu_seconds();
        song_seconds += render(state, card, module_path, wav_path);
        cpu_seconds += process_cpu_seconds() - begin;
    }
    state.counters["song_s"] = song_seconds / static_cast<double>(state.iterations());
    state.counters["realtime_x"] = cpu_seconds > 0 ? song_seconds / cpu_seconds : 0;
    std::error_code missing;
    state.counters["wav_bytes"] =
        static_cast<double>(std::filesystem::file_size(wav_path, missing));
    state.counters["wav_peak"] = wav_peak(wav_path);
}

void BM_RenderSoundBlaster16(benchmark::State& state) {
    render_song(state, emu::CardKind::sb16);
}
BENCHMARK(BM_RenderSoundBlaster16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RenderUltrasound(benchmark::State& state) {
    render_song(state, emu::CardKind::gus);
}
BENCHMARK(BM_RenderUltrasound)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
