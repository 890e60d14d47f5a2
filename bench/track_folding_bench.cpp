// Folding 8192 tracks with many duplicates: the converter's hashed optimize_tracks against
// the plain scan that compares each track with every kept one.
#include <benchmark/benchmark.h>

#include "bench/track_scan.h"
#include "modlib/track.h"
#include "tunepack/optimize_tracks.h"

namespace {

constexpr uint16_t CHANNELS = 4;
constexpr uint16_t PATTERNS = 2048;  // 8192 tracks
constexpr uint32_t DISTINCT = 512;   // different tracks among them

// A 64-row track of notes and effects that differs for every variant.
Track variant_track(uint32_t variant) {
    track_reset();
    for (uint32_t row = 0; row < 64; ++row) {
        if ((row + variant) % 4 == 0) {
            track_put_instrument(static_cast<uint8_t>(variant % 31));
            track_put_note(static_cast<uint8_t>(24 + (row * 7 + variant) % 60));
        }
        // This effect alone tells all 512 variants apart: its row gives variant % 16 and its data
        // variant / 16, so variant 35 has data 2 on rows 3, 19, 35 and 51.
        if (row % 16 == variant % 16) track_put_pt_effect(0xC, static_cast<uint8_t>(variant / 16));
        track_end_row();
    }
    return track_finish();
}

Module module_with_duplicates() {
    Module m;
    reset_module(m);
    m.channel_count = CHANNELS;
    m.pattern_count = PATTERNS;
    m.track_count = CHANNELS * PATTERNS;
    m.pattern_rows.assign(PATTERNS, 64);
    if (!track_writer_init()) return m;
    // A fixed seed gives both benchmarks the same tracks in every iteration.
    uint32_t seed = 12345;
    for (uint16_t t = 0; t < m.track_count; ++t) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of this generator repeat soonest (the lowest nine every 512 steps), so the
        // shift drops eight of them before the modulo.
        m.tracks.push_back(variant_track((seed >> 8) % DISTINCT));
        m.patterns.push_back(t);
    }
    track_writer_free();
    return m;
}

template <class Fold>
void fold(benchmark::State& state, Fold fold_tracks) {
    for (auto _ : state) {
        state.PauseTiming();
        Module m = module_with_duplicates();
        state.ResumeTiming();
        fold_tracks(m);
        benchmark::DoNotOptimize(m.track_count);
        state.PauseTiming();
        // Duplicates folded completely leave at most one track per variant.
        if (m.track_count > DISTINCT) state.SkipWithError("tracks left unfolded");
        // Frees the folded module while the clock is stopped; otherwise its destructor would be
        // timed.
        m = Module{};
        state.ResumeTiming();
    }
}

void BM_FoldTracksHashed(benchmark::State& state) {
    fold(state, [](Module& m) { optimize_tracks(m, nullptr); });
}

void BM_FoldTracksPlainScan(benchmark::State& state) {
    fold(state, [](Module& m) { (void)optimize_tracks_by_scan(m); });
}

}  // namespace

BENCHMARK(BM_FoldTracksHashed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FoldTracksPlainScan)->Unit(benchmark::kMillisecond);
