// The tick trace written to a file, as `tunetrace` and `tuneplay --ticks` print it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "player/song_view.h"

// Traces the song from its start to its end; the ticks traced.
uint32_t trace_to_file(const SongView& song, std::FILE* out);
