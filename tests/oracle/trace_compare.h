// Judges a replay's tick trace against libxmp and libopenmpt, measure by measure, per file
// and per format, against the targets the routine has to reach.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oracle/module_format.h"
#include "oracle/tick_trace.h"

enum Measure {
    MEASURE_POSITION,     // (order, row) per tick
    MEASURE_LENGTH,       // song length in ticks equal, counted per file
    MEASURE_SPEED_TEMPO,  // (speed, tempo) per tick
    MEASURE_NOTE,         // note and instrument per channel-tick
    MEASURE_VOLUME,       // within 1 per channel-tick
    MEASURE_FREQUENCY,    // within 0.5 % per channel-tick; both silent is a match
    MEASURE_ALL,          // position, note and instrument, volume and frequency at once
    MEASURE_COUNT
};

[[nodiscard]] std::string_view measure_name(Measure measure);

struct Tally {
    uint64_t matched = 0;
    uint64_t total = 0;
    [[nodiscard]] double ratio() const {
        return total == 0 ? 1.0 : double(matched) / double(total);
    }
    Tally& operator+=(const Tally& other);
};

// Where a measure first failed in one file.
struct Difference {
    size_t tick = 0;
    int channel = -1;  // -1 for a measure of the whole tick
    std::string text;  // what the routine gave and what the oracle gave
};

struct FileComparison {
    std::string name;
    ModuleFormat format = ModuleFormat::OTHER;
    std::array<Tally, MEASURE_COUNT> tallies{};
    std::array<std::optional<Difference>, MEASURE_COUNT> first_differences{};
    // The oracle each whole-tick measure was judged against: "libxmp" or "libopenmpt".
    std::array<std::string_view, MEASURE_COUNT> judged_by{};
};

// The oracles' traces of one file; openmpt may be missing (it gives positions only).
struct OracleTraces {
    TickTrace xmp;
    std::optional<TickTrace> openmpt;
};

// Positions, tempo and length take the better of the two oracles; the voice measures are
// judged against libxmp alone. Ticks are aligned by index, and the ticks only one side has
// count as mismatches.
[[nodiscard]] FileComparison compare_traces(const TickTrace& routine, const OracleTraces& oracles);

// The two oracles against each other, on what both give: positions, tempo and length.
[[nodiscard]] FileComparison compare_oracles(const TickTrace& xmp, const TickTrace& openmpt);

struct FormatSummary {
    ModuleFormat format = ModuleFormat::OTHER;
    size_t files = 0;
    std::array<Tally, MEASURE_COUNT> tallies{};  // MEASURE_LENGTH counts files
};

// Pools the files of each format: every tick (channel-tick) weighs the same.
[[nodiscard]] std::vector<FormatSummary> summarize(const std::vector<FileComparison>& files);

// The least share each measure has to reach for a format.
[[nodiscard]] double target(ModuleFormat format, Measure measure);

// A table of the figures per format and measure, with the targets and what falls short.
[[nodiscard]] std::string format_summary(const std::vector<FormatSummary>& summaries);
// One line per file and failing measure: its share and the first differing tick.
[[nodiscard]] std::string format_differences(const std::vector<FileComparison>& files);
