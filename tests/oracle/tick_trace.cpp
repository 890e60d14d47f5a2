/*
 * Converts between a TickTrace and its tab-separated text. Reading goes line by line: the columns
 * are split, parsed into one channel's values, then attached to the tick under construction, so
 * the lines must come in order of tick and, within a tick, of channel. Nothing is reordered or
 * filled in; the first line that does not fit ends the parse with its line number. Writing
 * produces the same columns and recomputes the time from the tempos.
 */
#include "oracle/tick_trace.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace {

constexpr std::string_view END_PREFIX = "# end song_ms=";
constexpr size_t COLUMN_COUNT = 14;

// Indexes into the split columns, so the order here must be that of the text, and COLUMN_COUNT
// must match the number of entries.
enum Column {
    TICK,
    TIME,
    ORDER,
    PATTERN,
    ROW,
    FRAME,
    SPEED,
    TEMPO,
    CHAN,
    NOTE,
    INS,
    VOL,
    FREQ,
    PAN
};

// The whole text must be the number: an empty column, a leading space or "12x" fails instead of
// giving a partial value.
template <typename Number>
bool parse_number(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{} && stop == end;
}

// Splits one line at its tabs; false when the count of columns is not the trace's.
bool split_columns(std::string_view line, std::array<std::string_view, COLUMN_COUNT>& columns) {
    size_t count = 0;
    while (count < COLUMN_COUNT) {
        const size_t tab = line.find('\t');
        columns[count++] = line.substr(0, tab);
        if (tab == std::string_view::npos) break;
        line.remove_prefix(tab + 1);
    }
    // Both halves are needed: the first catches too few columns, the second a tab left over in the
    // last piece, which means too many.
    return count == COLUMN_COUNT && line.find('\t') == std::string_view::npos;
}

struct ParsedLine {
    int tick = 0;
    int channel = 0;
    TickRecord position;
    ChannelTick voice;
};

bool parse_line(std::string_view line, ParsedLine& parsed) {
    std::array<std::string_view, COLUMN_COUNT> c;
    if (!split_columns(line, c)) return false;
    // The time must be a number for the line to count, but it is then dropped, as TickRecord has
    // no place for it.
    double time_ms = 0;
    TickRecord& p = parsed.position;
    ChannelTick& v = parsed.voice;
    return parse_number(c[TICK], parsed.tick) && parse_number(c[TIME], time_ms) &&
           parse_number(c[ORDER], p.order) && parse_number(c[PATTERN], p.pattern) &&
           parse_number(c[ROW], p.row) && parse_number(c[FRAME], p.frame) &&
           parse_number(c[SPEED], p.speed) && parse_number(c[TEMPO], p.tempo) &&
           parse_number(c[CHAN], parsed.channel) && parse_number(c[NOTE], v.note) &&
           parse_number(c[INS], v.instrument) && parse_number(c[VOL], v.volume) &&
           parse_number(c[FREQ], v.frequency) && parse_number(c[PAN], v.panning);
}

// Adds one channel's line to the trace: a new tick starts at channel 0, and every later
// channel must continue the tick before it.
std::optional<std::string> add_line(const ParsedLine& line, TickTrace& trace) {
    if (line.channel == 0) {
        // The number of ticks stored is the next tick's number. With three stored, only tick 3 may
        // open at channel 0, and further channels must belong to tick 2, each numbered by how many
        // that tick already holds.
        if (line.tick != static_cast<int>(trace.ticks.size())) return "tick out of sequence";
        trace.ticks.push_back(line.position);
    } else if (trace.ticks.empty() || line.tick + 1 != static_cast<int>(trace.ticks.size()) ||
               line.channel != static_cast<int>(trace.ticks.back().channels.size())) {
        return "channel out of sequence";
    }
    trace.ticks.back().channels.push_back(line.voice);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_tick_trace(std::string_view text, TickTrace& trace) {
    // Drops whatever the caller's trace held; after a failure it keeps the ticks read before the
    // bad line.
    trace = TickTrace{};
    bool header = true;
    bool ended = false;
    int line_number = 0;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without a newline is still read, and consumes the rest of the text.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++line_number;
        // With a carriage return left on, the last number of the line would not parse.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string where = "line " + std::to_string(line_number) + ": ";
        if (ended) return where + "text after the end line";
        // The first line is skipped unread, whatever it says.
        if (header) {
            header = false;
            continue;
        }
        if (line.starts_with(END_PREFIX)) {
            if (!parse_number(line.substr(END_PREFIX.size()), trace.song_ms)) {
                return where + "bad song length";
            }
            ended = true;
            continue;
        }
        ParsedLine parsed;
        if (!parse_line(line, parsed)) return where + "not a trace line";
        if (auto error = add_line(parsed, trace)) return where + *error;
    }
    // A text cut off early is refused here even when each of its lines was good.
    if (!ended) return "no end line";
    return std::nullopt;
}

std::string format_tick_trace(const TickTrace& trace) {
    std::string text =
        "tick\ttime_ms\torder\tpattern\trow\tframe\tspeed\ttempo\tchan\tnote\tins\tvol"
        "\tfreq\tpan\n";
    double time_ms = 0;
    char line[200];
    for (size_t tick = 0; tick < trace.ticks.size(); ++tick) {
        const TickRecord& t = trace.ticks[tick];
        // A tick without channels writes no line, though its duration still counts towards the
        // times after it.
        for (size_t chan = 0; chan < t.channels.size(); ++chan) {
            const ChannelTick& v = t.channels[chan];
            std::snprintf(line, sizeof line,
                          "%zu\t%.3f\t%d\t%d\t%d\t%d\t%d\t%d\t%zu\t%d\t%d\t%d\t%.3f\t%d\n", tick,
                          time_ms, t.order, t.pattern, t.row, t.frame, t.speed, t.tempo, chan,
                          v.note, v.instrument, v.volume, v.frequency, v.panning);
            text += line;
        }
        // Added after the tick's lines, so time_ms is the tick's start. Tempo 125 gives 20 ms a
        // tick; a tempo of 0 adds nothing and avoids the division.
        if (t.tempo > 0) time_ms += 2500.0 / t.tempo;
    }
    std::snprintf(line, sizeof line, "# end song_ms=%.3f\n", trace.song_ms);
    return text + line;
}
