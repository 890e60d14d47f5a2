// The replay routine alone: ticks per second without a card or a trace, for songs of 4, 8
// and 32 channels whose every channel is busy. tick_percent is the routine's share of one
// tick at tempo 125 (20 ms), which must stay below 1 % for 32 channels (the library prints
// it with SI prefixes: 6.1m is 0.0061 %).
#include <benchmark/benchmark.h>

#include <chrono>

#include "busy_song.h"
#include "player/player.h"

namespace {

constexpr double TICK_SECONDS_AT_125 = 0.020;

void BM_RoutineTicks(benchmark::State& state) {
    const auto channels = static_cast<uint8_t>(state.range(0));
    const busy_song::LoadedSong song(busy_song::busy_mod(channels));
    if (!song.loaded()) {
        state.SkipWithError("the song does not load");
        return;
    }
    const PlayerSettings dry{0, 0};
    auto player = std::make_unique<Player>();
    if (!player_start(*player, song.view(), dry)) {
        state.SkipWithError("the song does not start");
        return;
    }
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // At the song's end it starts over; the restart is part of the cost, once per song.
        if (!player_tick(*player)) {
            (void)player_start(*player, song.view(), dry);
            player_tick(*player);
        }
        benchmark::DoNotOptimize(player->channels[0].out_frequency_mhz);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
    state.SetItemsProcessed(state.iterations());
    const double seconds_per_tick = spent.count() / static_cast<double>(state.iterations());
    state.counters["tick_percent"] = 100.0 * seconds_per_tick / TICK_SECONDS_AT_125;
}
BENCHMARK(BM_RoutineTicks)->Arg(4)->Arg(8)->Arg(32);

}  // namespace
