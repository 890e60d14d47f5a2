// How long a song plays, found the way the replay routine finds its end: by playing it
// without a card, from its first row to where it stops or would start over.
#pragma once

#include <cstdint>

#include "player/song_view.h"

// Milliseconds, rounded down; 0 for a song that cannot be played, and while a song plays
// (the walk borrows the replay routine's state).
[[nodiscard]] uint32_t song_length_ms(const SongView& song);
