// One replay's tick trace held in memory: where the song stood on each tick and what each
// channel's voice was given. The replay routine's trace text, libxmp and libopenmpt are all
// read into this one shape so that they can be compared tick by tick.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ChannelTick {
    int note = -1;         // OP_NOTE numbering (period 428 and C-4 are 48); -1 before any
    int instrument = -1;   // from 0; -1 before any
    int volume = 0;        // final volume 0..64, 0 once the voice has stopped
    double frequency = 0;  // Hz
    int panning = 128;     // 0..255
};

struct TickRecord {
    int order = 0;  // position index
    int pattern = 0;
    int row = 0;
    int frame = 0;  // tick within the row, counting on through a row delay
    int speed = 0;
    int tempo = 0;
    std::vector<ChannelTick> channels;  // empty when the source gives positions only
};

struct TickTrace {
    std::vector<TickRecord> ticks;
    double song_ms = 0;  // the song's length as its source states it
};

// Reads the routine's trace text: a header line, one tab-separated line per channel per tick
//   tick time_ms order pattern row frame speed tempo chan note ins vol freq pan
// and the closing "# end song_ms=<ms>". Returns the reason when the text is not a trace.
[[nodiscard]] std::optional<std::string> parse_tick_trace(std::string_view text, TickTrace& trace);

// Writes a trace in the same text form, so that an oracle's trace can be read side by side
// with the routine's.
[[nodiscard]] std::string format_tick_trace(const TickTrace& trace);
