/*
 * Scores one trace against another and prints the scores. Each measure yields a tally of matched
 * out of total and the first difference, which record stores in a FileComparison. Measures of
 * whole ticks may be judged by either oracle, while those of channels use libxmp alone. The
 * combined measure depends on which oracle won the position measure, so it has to be judged after
 * it. Summaries then add the tallies up by format and set them against fixed targets.
 */
#include "oracle/trace_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr double FREQUENCY_TOLERANCE = 0.005;
constexpr int VOLUME_TOLERANCE = 1;

constexpr std::string_view XMP = "libxmp";
constexpr std::string_view OPENMPT = "libopenmpt";

// One measure's outcome before it is stored; first stays empty when everything matched.
struct Judged {
    Tally tally;
    std::optional<Difference> first;
};

// Text beyond 159 characters is cut. Strings must be passed as c_str(), which is fine for
// temporaries because they live until the call's full expression ends.
std::string printf_text(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Pattern and frame are not compared, so two traces that stay on one row for different numbers of
// ticks differ only once one of them has moved on.
bool same_position(const TickRecord& a, const TickRecord& b) {
    return a.order == b.order && a.row == b.row;
}
bool same_speed_tempo(const TickRecord& a, const TickRecord& b) {
    return a.speed == b.speed && a.tempo == b.tempo;
}
std::string position_text(const TickRecord& t) {
    return printf_text("order %d row %d", t.order, t.row);
}
std::string speed_tempo_text(const TickRecord& t) {
    return printf_text("speed %d tempo %d", t.speed, t.tempo);
}

bool same_note(const ChannelTick& a, const ChannelTick& b) {
    return a.note == b.note && a.instrument == b.instrument;
}
bool close_volume(const ChannelTick& a, const ChannelTick& b) {
    return std::abs(a.volume - b.volume) <= VOLUME_TOLERANCE;
}
bool close_frequency(const ChannelTick& a, const ChannelTick& b) {
    // Two silent voices match whatever their frequencies, since neither is heard. If only one is
    // silent, the frequencies are still compared.
    if (a.volume == 0 && b.volume == 0) return true;
    // The tolerance is relative to the second argument, the oracle's voice: at 8363 Hz it allows
    // about 41.8 Hz either way, and at 0 Hz only an exact 0 passes.
    return std::abs(a.frequency - b.frequency) <= FREQUENCY_TOLERANCE * std::abs(b.frequency);
}
std::string note_text(const ChannelTick& c) {
    return printf_text("note %d ins %d", c.note, c.instrument);
}
std::string volume_text(const ChannelTick& c) {
    return printf_text("vol %d", c.volume);
}
std::string frequency_text(const ChannelTick& c) {
    return printf_text("freq %.3f vol %d", c.frequency, c.volume);
}

std::string versus(const std::string& subject, std::string_view oracle_name,
                   const std::string& oracle) {
    return subject + " / " + std::string(oracle_name) + " " + oracle;
}

// A measure of whole ticks of the subject (the routine, or libxmp when the oracles are
// compared); a tick only one side has is a mismatch.
Judged judge_ticks(const TickTrace& routine, const TickTrace& oracle, std::string_view name,
                   bool (*same)(const TickRecord&, const TickRecord&),
                   std::string (*text)(const TickRecord&), std::string_view subject = "routine") {
    Judged judged;
    const size_t both = std::min(routine.ticks.size(), oracle.ticks.size());
    // The longer trace sets the total, so missing ticks cost score. With 100 ticks against 98 that
    // all agree, 98 of 100 match and the first difference is at tick 98.
    judged.tally.total = std::max(routine.ticks.size(), oracle.ticks.size());
    for (size_t i = 0; i < both; ++i) {
        if (same(routine.ticks[i], oracle.ticks[i])) {
            ++judged.tally.matched;
        } else if (!judged.first) {
            judged.first =
                Difference{i, -1, versus(text(routine.ticks[i]), name, text(oracle.ticks[i]))};
        }
    }
    // Reached with no difference so far only if the common ticks all agree, so the first odd tick
    // is the one just past the shorter trace.
    if (!judged.first && both < judged.tally.total) {
        const bool routine_ended = routine.ticks.size() == both;
        judged.first =
            Difference{both, -1, std::string(routine_ended ? subject : name) + " ended first"};
    }
    return judged;
}

Judged judge_length(const TickTrace& routine, const TickTrace& oracle, std::string_view name) {
    Judged judged;
    // A file counts as one unit here, so summed over files this measure is the share of files with
    // exactly the right number of ticks. Being one tick off fails as fully as being a thousand
    // off.
    judged.tally.total = 1;
    if (routine.ticks.size() == oracle.ticks.size()) {
        judged.tally.matched = 1;
    } else {
        judged.first = Difference{std::min(routine.ticks.size(), oracle.ticks.size()), -1,
                                  printf_text("%zu ticks / %s %zu ticks", routine.ticks.size(),
                                              std::string(name).c_str(), oracle.ticks.size())};
    }
    return judged;
}

// The first tick stands for the whole trace; an empty trace has no channels.
size_t channel_count(const TickTrace& trace) {
    return trace.ticks.empty() ? 0 : trace.ticks.front().channels.size();
}

using ChannelCheck = std::function<bool(size_t tick, const ChannelTick&, const ChannelTick&)>;

// A measure of channel-ticks against libxmp; a channel or tick only one side has is a
// mismatch.
Judged judge_channels(const TickTrace& routine, const TickTrace& xmp, const ChannelCheck& same,
                      std::string (*text)(const ChannelTick&)) {
    Judged judged;
    const size_t channels = std::max(channel_count(routine), channel_count(xmp));
    const size_t ticks = std::max(routine.ticks.size(), xmp.ticks.size());
    // Widened before multiplying, and counted over the larger of both dimensions. For 100 ticks of
    // 4 channels against 100 of 8, the total is 800 and at most 400 can match.
    judged.tally.total = uint64_t(ticks) * channels;
    for (size_t i = 0; i < ticks; ++i) {
        for (size_t c = 0; c < channels; ++c) {
            // Either side may be short in ticks or in channels, so both bounds are checked before
            // anything is indexed.
            const bool ours = i < routine.ticks.size() && c < routine.ticks[i].channels.size();
            const bool theirs = i < xmp.ticks.size() && c < xmp.ticks[i].channels.size();
            if (ours && theirs) {
                const ChannelTick& a = routine.ticks[i].channels[c];
                const ChannelTick& b = xmp.ticks[i].channels[c];
                if (same(i, a, b)) {
                    ++judged.tally.matched;
                    continue;
                }
                if (!judged.first) {
                    judged.first = Difference{i, int(c), versus(text(a), XMP, text(b))};
                }
            } else if (!judged.first) {
                judged.first = Difference{i, int(c),
                                          ours ? "libxmp has no such tick or channel"
                                               : "routine has no such tick or channel"};
            }
        }
    }
    return judged;
}

void record(FileComparison& file, Measure measure, Judged judged, std::string_view by) {
    file.tallies[measure] = judged.tally;
    file.first_differences[measure] = std::move(judged.first);
    file.judged_by[measure] = by;
}

// The better of the two oracles for a whole-tick measure; libxmp on a tie.
template <typename Judge>
void record_better(FileComparison& file, Measure measure, const OracleTraces& oracles,
                   Judge judge) {
    // Ratios are compared, not matched counts, because each oracle's total depends on its own
    // length. The whole judgement is taken from the winner, so the tally, the first difference and
    // the oracle's name belong together.
    Judged by_xmp = judge(oracles.xmp, XMP);
    if (oracles.openmpt) {
        Judged by_openmpt = judge(*oracles.openmpt, OPENMPT);
        if (by_openmpt.tally.ratio() > by_xmp.tally.ratio()) {
            record(file, measure, std::move(by_openmpt), OPENMPT);
            return;
        }
    }
    record(file, measure, std::move(by_xmp), XMP);
}

}  // namespace

std::string_view measure_name(Measure measure) {
    // Indexed by the measure's value, so the names must stay in the order of the Measure enum.
    constexpr std::array<std::string_view, MEASURE_COUNT> NAMES = {
        "(order,row)", "length", "(speed,tempo)", "note+ins", "volume", "frequency", "all four"};
    return NAMES[measure];
}

Tally& Tally::operator+=(const Tally& other) {
    matched += other.matched;
    total += other.total;
    return *this;
}

// The file's format and name are not set here; summarize and format_differences read them, so they
// must be filled in before those are called.
FileComparison compare_traces(const TickTrace& routine, const OracleTraces& oracles) {
    FileComparison file;
    record_better(file, MEASURE_POSITION, oracles, [&](const TickTrace& o, std::string_view n) {
        return judge_ticks(routine, o, n, same_position, position_text);
    });
    record_better(file, MEASURE_LENGTH, oracles, [&](const TickTrace& o, std::string_view n) {
        return judge_length(routine, o, n);
    });
    record_better(file, MEASURE_SPEED_TEMPO, oracles, [&](const TickTrace& o, std::string_view n) {
        return judge_ticks(routine, o, n, same_speed_tempo, speed_tempo_text);
    });

    // Adapts a check of two voices to the ChannelCheck signature, which also passes the tick; only
    // the combined measure needs that.
    const auto plain = [](auto check) {
        return [check](size_t, const ChannelTick& a, const ChannelTick& b) { return check(a, b); };
    };
    const TickTrace& xmp = oracles.xmp;
    record(file, MEASURE_NOTE, judge_channels(routine, xmp, plain(same_note), note_text), XMP);
    record(file, MEASURE_VOLUME, judge_channels(routine, xmp, plain(close_volume), volume_text),
           XMP);
    record(file, MEASURE_FREQUENCY,
           judge_channels(routine, xmp, plain(close_frequency), frequency_text), XMP);

    // The position part of "all four" follows the oracle the position measure chose.
    const TickTrace& positions =
        file.judged_by[MEASURE_POSITION] == OPENMPT ? *oracles.openmpt : xmp;
    // judge_channels calls this only where the routine and libxmp both have the tick, so indexing
    // the routine is within range. The positions may come from a shorter libopenmpt trace, hence
    // the bound: past its end no channel matches.
    const auto all = [&](size_t tick, const ChannelTick& a, const ChannelTick& b) {
        return tick < positions.ticks.size() &&
               same_position(routine.ticks[tick], positions.ticks[tick]) && same_note(a, b) &&
               close_volume(a, b) && close_frequency(a, b);
    };
    // The position is not part of this text, so a channel that fails on position alone can show
    // the same values on both sides.
    const auto all_text = [](const ChannelTick& c) {
        return note_text(c) + " " + frequency_text(c);
    };
    record(file, MEASURE_ALL, judge_channels(routine, xmp, all, all_text), XMP);
    return file;
}

// libxmp takes the routine's place as the subject and libopenmpt judges. Only the whole-tick
// measures are recorded, since libopenmpt's ticks carry no voices.
FileComparison compare_oracles(const TickTrace& xmp, const TickTrace& openmpt) {
    FileComparison file;
    record(file, MEASURE_POSITION,
           judge_ticks(xmp, openmpt, OPENMPT, same_position, position_text, XMP), OPENMPT);
    record(file, MEASURE_LENGTH, judge_length(xmp, openmpt, OPENMPT), OPENMPT);
    record(file, MEASURE_SPEED_TEMPO,
           judge_ticks(xmp, openmpt, OPENMPT, same_speed_tempo, speed_tempo_text, XMP), OPENMPT);
    return file;
}

std::vector<FormatSummary> summarize(const std::vector<FileComparison>& files) {
    std::vector<FormatSummary> summaries;
    for (ModuleFormat format : {ModuleFormat::MOD, ModuleFormat::S3M, ModuleFormat::XM}) {
        FormatSummary summary;
        summary.format = format;
        for (const FileComparison& file : files) {
            if (file.format != format) continue;
            ++summary.files;
            // Counts are added, not ratios averaged, so long songs weigh more: 900 of 1000 and 100
            // of 100 make 1000 of 1100, about 90.9%, not 95%.
            for (size_t m = 0; m < MEASURE_COUNT; ++m) summary.tallies[m] += file.tallies[m];
        }
        // A format without files gets no column in the summary.
        if (summary.files > 0) summaries.push_back(summary);
    }
    return summaries;
}

// The least share of matches that format_summary accepts without a mark. XM has lower targets for
// position, frequency and the combined measure; the others are the same for each format.
double target(ModuleFormat format, Measure measure) {
    const bool xm = format == ModuleFormat::XM;
    switch (measure) {
        case MEASURE_POSITION:
            return xm ? 0.99 : 0.995;
        case MEASURE_LENGTH:
            return 0.95;
        case MEASURE_SPEED_TEMPO:
            return 0.999;
        case MEASURE_NOTE:
            return 0.995;
        case MEASURE_VOLUME:
            return 0.98;
        case MEASURE_FREQUENCY:
            return xm ? 0.95 : 0.98;
        case MEASURE_ALL:
            return xm ? 0.93 : 0.97;
        case MEASURE_COUNT:
            break;
    }
    return 1.0;
}

std::string format_summary(const std::vector<FormatSummary>& summaries) {
    std::string text = printf_text("%-14s", "measure");
    for (const FormatSummary& s : summaries) {
        // Padded to 22 characters, the width of the cells printed below it, so the columns line
        // up; a change to either format must be made to both.
        text += printf_text("  %-22s",
                            printf_text("%s (%zu files)",
                                        std::string(module_format_name(s.format)).c_str(), s.files)
                                .c_str());
    }
    text += "\n";
    for (size_t m = 0; m < MEASURE_COUNT; ++m) {
        const auto measure = static_cast<Measure>(m);
        text += printf_text("%-14s", std::string(measure_name(measure)).c_str());
        for (const FormatSummary& s : summaries) {
            const double share = s.tallies[m].ratio();
            const double goal = target(s.format, measure);
            // The mark uses the unrounded share: 98.9996% prints as 99.000% but still gets "!!"
            // against a target of 99.0%.
            text += printf_text("  %7.3f%% (>=%5.1f%%) %s", 100 * share, 100 * goal,
                                share >= goal ? "  " : "!!");
        }
        text += "\n";
    }
    return text;
}

std::string format_differences(const std::vector<FileComparison>& files) {
    std::string text;
    for (const FileComparison& file : files) {
        for (size_t m = 0; m < MEASURE_COUNT; ++m) {
            const std::optional<Difference>& first = file.first_differences[m];
            // Measures that matched fully, or were not recorded for this file, have no first
            // difference and print no line.
            if (!first) continue;
            text += printf_text("%-44s %-13s %7.3f%%  tick %zu", file.name.c_str(),
                                std::string(measure_name(static_cast<Measure>(m))).c_str(),
                                100 * file.tallies[m].ratio(), first->tick);
            // Whole-tick measures store channel -1, so the channel is printed only where one
            // applies.
            if (first->channel >= 0) text += printf_text(" chan %d", first->channel);
            // Appended outside printf_text, so its length limit does not cut the difference's text
            // again.
            text += ": " + first->text + "\n";
        }
    }
    return text;
}
