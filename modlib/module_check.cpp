#include "modlib/module_check.h"

#include <string>

namespace {

std::string describe(const char* what, std::size_t index, std::size_t value) {
    return std::string(what) + " " + std::to_string(index) + ": " + std::to_string(value);
}

std::string check_tables(const Module& m) {
    if (m.channel_count == 0 || m.channel_count > MAX_CHANNELS)
        return describe("channel count", 0, m.channel_count);
    if (m.position_count > MAX_POSITIONS) return describe("position count", 0, m.position_count);
    if (m.patterns.size() != std::size_t{m.pattern_count} * m.channel_count)
        return "pattern table size";
    if (m.pattern_rows.size() != m.pattern_count) return "pattern rows size";
    if (m.tracks.size() != m.track_count) return "track table size";
    if (m.instruments.size() != m.instrument_count) return "instrument table size";
    return {};
}

std::string check_positions(const Module& m) {
    for (std::size_t i = 0; i < m.position_count; ++i) {
        if (m.positions[i] >= m.pattern_count) return describe("position", i, m.positions[i]);
    }
    return {};
}

std::string check_patterns(const Module& m) {
    for (std::size_t p = 0; p < m.pattern_count; ++p) {
        for (std::size_t c = 0; c < m.channel_count; ++c) {
            const uint16_t track = m.patterns[p * m.channel_count + c];
            if (track >= m.track_count)
                return describe("pattern slot", p * m.channel_count + c, track);
            const Track& bytes = m.tracks[track];
            if (bytes.empty()) continue;  // a track that could not be finished reads as empty
            if (!track_is_well_formed(bytes.data(), bytes.size()))
                return describe("malformed track", track, bytes.size());
            // Only the pattern's rows are ever read, so a longer track is sound.
            if (track_row_count(bytes.data()) < m.pattern_rows[p]) {
                return describe("rows of track", track, track_row_count(bytes.data()));
            }
        }
    }
    return {};
}

std::string check_samples(const Module& m) {
    for (std::size_t i = 0; i < m.instruments.size(); ++i) {
        const Instrument& instrument = m.instruments[i];
        if (instrument.samples.size() != instrument.sample_count)
            return describe("samples of instrument", i, instrument.samples.size());
        if (instrument.volume_point_count > ENVELOPE_POINTS ||
            instrument.panning_point_count > ENVELOPE_POINTS) {
            return describe("envelope points of instrument", i, instrument.volume_point_count);
        }
        for (const SampleInfo& sample : instrument.samples) {
            const bool stored = sample.handle >= 0;
            if (stored != (sample.length != 0))
                return describe("sample handle of instrument", i, sample.length);
        }
    }
    return {};
}

}  // namespace

std::string module_violation(const Module& module) {
    for (auto check : {check_tables, check_positions, check_patterns, check_samples}) {
        std::string problem = check(module);
        if (!problem.empty()) return problem;
    }
    return {};
}
