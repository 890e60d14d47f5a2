// One song playing on the card through the replay routine on the timer, until it ends or a
// key moves on, with a status line of where it stands.
#pragma once

#include <cstdint>

#include "player/song_view.h"

enum SessionEnd : uint8_t {
    SESSION_ENDED,     // the song reached its end
    SESSION_NEXT,      // 'n'
    SESSION_PREVIOUS,  // 'p'
    SESSION_QUIT,      // 'q' or Esc
    SESSION_BREAK,     // Ctrl-C or Ctrl-Break: the program ends as when interrupted
    SESSION_FAILED,    // the song could not be started
};

// The song's samples must be on the selected driver and the timer service installed.
// `break_requested` says whether Ctrl-Break has been pressed.
[[nodiscard]] SessionEnd song_session(const SongView& song, uint32_t length_ms,
                                      bool (*break_requested)());
