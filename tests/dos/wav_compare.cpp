// Compares two recordings of the same scripted wavdemo session, the virtual PC's and
// DOSBox's: it finds where each key press's effect starts, then checks that the starts lie
// at the same distances from the first one, and that each effect has the same pitch, a
// comparable loudness and (unless told otherwise) the same balance between the channels.
// Usage: wav_compare <reference.wav> <other.wav> [--no-pan]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sound_measures.h"
#include "wav_file.h"

namespace {

constexpr double TIMING_LIMIT_MS = 30.0;
constexpr double PITCH_LIMIT_PERCENT = 0.5;
constexpr double LOUDNESS_LIMIT_DB = 3.0;
constexpr double BALANCE_LIMIT = 0.05;  // share of the energy on the left

// Where the pitch and loudness are measured, from the start of an effect: past the attack,
// before the shortest effect (0.5 s) fades.
constexpr double MEASURE_FROM_S = 0.05;
constexpr double MEASURE_TO_S = 0.35;

// An effect starts where the sound rises out of silence; it counts as a new effect only
// after a stretch of silence, since every key press here follows a quiet gap.
std::vector<size_t> find_starts(const Recording& r) {
    constexpr float SOUND = 0.01f;  // -40 dB of full scale
    return sound_starts(r, SOUND, r.rate / 10);
}

struct Measurement {
    double start_s = 0;
    double pitch_hz = 0;
    double rms = 0;         // over both channels
    double louder_rms = 0;  // of the louder channel
    double left_share = 0;
};

Measurement measure(const Recording& r, size_t start) {
    Measurement m;
    m.start_s = static_cast<double>(start) / r.rate;
    size_t from = std::min(r.left.size(), start + static_cast<size_t>(MEASURE_FROM_S * r.rate));
    size_t to = std::min(r.left.size(), start + static_cast<size_t>(MEASURE_TO_S * r.rate));
    std::vector<float> mono;
    double left_energy = 0;
    double right_energy = 0;
    for (size_t i = from; i < to; ++i) {
        mono.push_back(r.left[i] + r.right[i]);
        left_energy += static_cast<double>(r.left[i]) * r.left[i];
        right_energy += static_cast<double>(r.right[i]) * r.right[i];
    }
    m.pitch_hz = pitch_of(mono, r.rate);
    size_t count = std::max<size_t>(1, to - from);
    m.rms = std::sqrt((left_energy + right_energy) / (2.0 * static_cast<double>(count)));
    m.louder_rms = std::sqrt(std::max(left_energy, right_energy) / static_cast<double>(count));
    double energy = left_energy + right_energy;
    m.left_share = energy > 0 ? left_energy / energy : 0.5;
    return m;
}

std::vector<Measurement> measure_all(const Recording& r) {
    std::vector<Measurement> all;
    for (size_t start : find_starts(r)) all.push_back(measure(r, start));
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<ComparedRecordings> recordings = read_compared(argc, argv, "wav_compare");
    if (!recordings) return 2;
    const bool compare_pan = recordings->judge_pan;
    std::vector<Measurement> want = measure_all(recordings->reference);
    std::vector<Measurement> got = measure_all(recordings->other);
    if (want.empty() || want.size() != got.size()) {
        std::printf("effects found: %zu in the reference, %zu in the other recording\n",
                    want.size(), got.size());
        return 1;
    }
    double worst_ms = 0, worst_percent = 0, worst_db = 0, worst_balance = 0;
    for (size_t k = 0; k < want.size(); ++k) {
        double offset_ms =
            ((got[k].start_s - got[0].start_s) - (want[k].start_s - want[0].start_s)) * 1000.0;
        double pitch_percent =
            want[k].pitch_hz > 0 ? (got[k].pitch_hz / want[k].pitch_hz - 1.0) * 100.0 : 100.0;
        // Where the pan is not to be judged, the louder channel stands for the loudness: a
        // card that spreads a hard-left voice over both channels is not louder for it.
        double want_rms = compare_pan ? want[k].rms : want[k].louder_rms;
        double got_rms = compare_pan ? got[k].rms : got[k].louder_rms;
        double loudness_db = want_rms > 0 && got_rms > 0 ? decibels(got_rms / want_rms) : 99.0;
        double balance = got[k].left_share - want[k].left_share;
        std::printf(
            "effect %zu: start %+.1f ms, pitch %.2f/%.2f Hz (%+.3f %%), loudness %+.2f dB, "
            "left share %.3f/%.3f\n",
            k + 1, offset_ms, got[k].pitch_hz, want[k].pitch_hz, pitch_percent, loudness_db,
            got[k].left_share, want[k].left_share);
        worst_ms = std::max(worst_ms, std::fabs(offset_ms));
        worst_percent = std::max(worst_percent, std::fabs(pitch_percent));
        worst_db = std::max(worst_db, std::fabs(loudness_db));
        worst_balance = std::max(worst_balance, std::fabs(balance));
    }
    bool ok = worst_ms <= TIMING_LIMIT_MS && worst_percent <= PITCH_LIMIT_PERCENT &&
              worst_db <= LOUDNESS_LIMIT_DB && (!compare_pan || worst_balance <= BALANCE_LIMIT);
    std::printf(
        "largest differences: start %.1f ms, pitch %.3f %%, loudness %.2f dB, left share "
        "%.3f%s -> %s\n",
        worst_ms, worst_percent, worst_db, worst_balance, compare_pan ? "" : " (not judged)",
        ok ? "same session" : "DIFFERENT");
    return ok ? 0 : 1;
}
