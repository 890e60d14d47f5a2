// Compares two recordings of the same song, the host tuneplay's render and DOSBox's capture
// of TUNEPLAY.EXE: it finds each note's onset (the sound rising out of a quiet gap), lines
// the first ones up, and checks that every later onset lies within 30 ms of the other's,
// that each note holds the same pitch within 0.5 % and the same loudness within 1 dB.
// With --no-pan the loudness is that of the louder channel, for a card that ignores the
// pan register and spreads a voice over both channels; otherwise it is that of the mix.
// Usage: song_compare <reference.wav> <other.wav> [--no-pan]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sound_measures.h"
#include "wav_file.h"

namespace {

constexpr double ONSET_LIMIT_MS = 30.0;
constexpr double PITCH_LIMIT_PERCENT = 0.5;
constexpr double LOUDNESS_LIMIT_DB = 1.0;

constexpr float SOUND = 0.005f;          // -46 dB of full scale
constexpr double QUIET_S = 0.06;         // a gap this long before a note makes its start an onset
constexpr double MEASURE_FROM_S = 0.03;  // past the attack (the Ultrasound ramps its volume)
constexpr double MEASURE_TO_S = 0.33;    // before the note is silenced

struct Note {
    double onset_s = 0;
    double pitch_hz = 0;
    double mix_rms = 0;
    double louder_rms = 0;
};

Note measure(const Recording& r, size_t onset) {
    Note note;
    note.onset_s = static_cast<double>(onset) / r.rate;
    const size_t from =
        std::min(r.left.size(), onset + static_cast<size_t>(MEASURE_FROM_S * r.rate));
    const size_t to = std::min(r.left.size(), onset + static_cast<size_t>(MEASURE_TO_S * r.rate));
    std::vector<float> mono;
    double mix = 0, left = 0, right = 0;
    for (size_t i = from; i < to; ++i) {
        const float sum = r.left[i] + r.right[i];
        mono.push_back(sum);
        mix += static_cast<double>(sum) * sum;
        left += static_cast<double>(r.left[i]) * r.left[i];
        right += static_cast<double>(r.right[i]) * r.right[i];
    }
    const auto count = static_cast<double>(std::max<size_t>(1, to - from));
    note.pitch_hz = pitch_of(mono, r.rate);
    note.mix_rms = std::sqrt(mix / count);
    note.louder_rms = std::sqrt(std::max(left, right) / count);
    return note;
}

std::vector<Note> notes_of(const Recording& r) {
    std::vector<Note> notes;
    for (size_t onset : sound_starts(r, SOUND, static_cast<size_t>(QUIET_S * r.rate)))
        notes.push_back(measure(r, onset));
    return notes;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<ComparedRecordings> recordings = read_compared(argc, argv, "song_compare");
    if (!recordings) return 2;
    const bool judge_mix = recordings->judge_pan;
    const std::vector<Note> want = notes_of(recordings->reference);
    const std::vector<Note> got = notes_of(recordings->other);
    if (want.empty() || want.size() != got.size()) {
        std::printf("notes found: %zu in the reference, %zu in the other recording\n", want.size(),
                    got.size());
        return 1;
    }
    double worst_ms = 0, worst_percent = 0, worst_db = 0;
    for (size_t k = 0; k < want.size(); ++k) {
        const double onset_ms =
            ((got[k].onset_s - got[0].onset_s) - (want[k].onset_s - want[0].onset_s)) * 1000.0;
        const double pitch_percent =
            want[k].pitch_hz > 0 ? (got[k].pitch_hz / want[k].pitch_hz - 1.0) * 100.0 : 100.0;
        const double want_rms = judge_mix ? want[k].mix_rms : want[k].louder_rms;
        const double got_rms = judge_mix ? got[k].mix_rms : got[k].louder_rms;
        const double loudness_db =
            want_rms > 0 && got_rms > 0 ? decibels(got_rms / want_rms) : 99.0;
        std::printf(
            "note %2zu: onset %+6.1f ms, pitch %8.2f/%8.2f Hz (%+.3f %%), loudness %+.2f dB\n",
            k + 1, onset_ms, got[k].pitch_hz, want[k].pitch_hz, pitch_percent, loudness_db);
        worst_ms = std::max(worst_ms, std::fabs(onset_ms));
        worst_percent = std::max(worst_percent, std::fabs(pitch_percent));
        worst_db = std::max(worst_db, std::fabs(loudness_db));
    }
    const bool same = worst_ms <= ONSET_LIMIT_MS && worst_percent <= PITCH_LIMIT_PERCENT &&
                      worst_db <= LOUDNESS_LIMIT_DB;
    std::printf(
        "%zu notes; largest differences: onset %.1f ms, pitch %.3f %%, loudness %.2f dB "
        "(%s) -> %s\n",
        want.size(), worst_ms, worst_percent, worst_db,
        judge_mix ? "the mix" : "the louder channel", same ? "same song" : "DIFFERENT");
    return same ? 0 : 1;
}
