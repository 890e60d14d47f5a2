/*
 * Tests a Module against the rules that keep its indexes inside its tables and returns the first
 * breach as text. module_violation runs the four checks in a fixed order, because the later ones
 * lean on the earlier: check_positions needs the position limit, and check_patterns needs a
 * channel count above 0 and tables as long as their counts. The public predicates hold single
 * rules and can be called alone, if those conditions are met.
 */
#include "modlib/module_check.h"

#include <string>

namespace {

std::string describe(const char* what, std::size_t index, std::size_t value) {
    return std::string(what) + " " + std::to_string(index) + ": " + std::to_string(value);
}

std::string check_tables(const Module& m) {
    if (!channel_count_in_range(m)) return describe("channel count", 0, m.channel_count);
    if (!position_count_in_range(m)) return describe("position count", 0, m.position_count);
    // One entry for each pattern and channel: 10 patterns of 4 channels need exactly 40.
    if (m.patterns.size() != std::size_t{m.pattern_count} * m.channel_count)
        return "pattern table size";
    if (m.pattern_rows.size() != m.pattern_count) return "pattern rows size";
    if (m.tracks.size() != m.track_count) return "track table size";
    if (m.instruments.size() != m.instrument_count) return "instrument table size";
    return {};
}

std::string check_positions(const Module& m) {
    if (const auto i = first_position_past_patterns(m))
        return describe("position", *i, m.positions[*i]);
    return {};
}

std::string check_patterns(const Module& m) {
    // This comes first because the loop below uses the entries as indexes into the track table.
    if (const auto slot = first_slot_past_tracks(m))
        return describe("pattern slot", *slot, m.patterns[*slot]);
    for (const uint16_t track : m.patterns) {
        const Track& bytes = m.tracks[track];
        // A track that could not be finished reads as empty.
        if (!bytes.empty() && !track_is_well_formed(bytes.data(), bytes.size()))
            return describe("malformed track", track, bytes.size());
    }
    // track_row_count gets no length, so the tracks must have passed the well-formed test before
    // their rows are counted.
    if (const auto slot = first_slot_short_of_rows(m)) {
        const uint16_t track = m.patterns[*slot];
        return describe("rows of track", track, track_row_count(m.tracks[track].data()));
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
            // Data and handle go together: the load skips samples of length 0, which keep handle
            // -1, and fails when the store refuses one that has data.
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

bool channel_count_in_range(const Module& m) {
    return m.channel_count != 0 && m.channel_count <= MAX_CHANNELS;
}

// 0 positions pass; the upper limit is the size of the positions array.
bool position_count_in_range(const Module& m) {
    return m.position_count <= MAX_POSITIONS;
}

std::optional<std::size_t> first_position_past_patterns(const Module& m) {
    for (std::size_t i = 0; i < m.position_count; ++i) {
        // With 10 patterns, 0 to 9 are in range; with none, the first used position is already a
        // breach.
        if (m.positions[i] >= m.pattern_count) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> first_slot_past_tracks(const Module& m) {
    for (std::size_t slot = 0; slot < m.patterns.size(); ++slot) {
        if (m.patterns[slot] >= m.track_count) return slot;
    }
    return std::nullopt;
}

// Only the pattern's rows are ever read, so a longer track is sound.
std::optional<std::size_t> first_slot_short_of_rows(const Module& m) {
    for (std::size_t slot = 0; slot < m.patterns.size(); ++slot) {
        const Track& track = m.tracks[m.patterns[slot]];
        // Slots run channel by channel within a pattern: with 4 channels, slot 9 is channel 1 of
        // pattern 2, so row count 2 applies. An empty track has no rows to count and is passed
        // over.
        if (!track.empty() &&
            track_row_count(track.data()) < m.pattern_rows[slot / m.channel_count])
            return slot;
    }
    return std::nullopt;
}
