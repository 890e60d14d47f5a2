// The tick trace: the replay routine's test interface. A run without a card writes one
// tab-separated line per channel per tick after a header line, with the columns
//   tick time_ms order pattern row frame speed tempo chan note ins vol freq pan
// tick counts from 0; time_ms is the ideal clock, the sum of 2500 / tempo over the earlier
// ticks, with three decimals; order is the position index; frame the tick within the row,
// counting on through a row delay; chan from 0; note the OP_NOTE value the channel holds
// (-1 before any); ins the instrument from 0 (-1 before any); vol 0..64, freq in Hz with
// three decimals and pan 0..255 are what the voice was given on that tick (vol 0 once the
// voice has stopped). The last line is "# end song_ms=<ms>", the song's length.
#pragma once

#include <cstdint>

#include "player/player.h"
#include "player/song_view.h"

// Receives each piece of the trace in order; the text is not NUL-terminated.
using TraceSink = void (*)(void* context, const char* text, uint16_t length);

// Runs the song from its start until it ends (or after max_ticks, if that comes first) and
// writes the whole trace. The voices are not touched. Returns the ticks traced.
uint32_t trace_song(const SongView& song, const PlayerSettings& settings, uint32_t max_ticks,
                    TraceSink sink, void* context);
