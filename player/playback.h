// The replay routine on the timer: one timer slot at the song's tempo calls the routine,
// which plays a tick on the voices and then services the driver. The song's samples must
// have been loaded through the selected driver (their handles are in the view).
#pragma once

#include <cstdint>

#include "player/player.h"

// Claims a timer slot, starts the driver's output and the song, on one voice per channel
// (voice_count is raised to the song's channels). The timer service must be installed.
// False with last_error set when the song cannot be played or no timer slot is free;
// nothing is then started.
[[nodiscard]] bool playback_start(const SongView& song, const PlayerSettings& settings);

extern const char* const PLAYBACK_NO_SONG_TEXT;
extern const char* const PLAYBACK_NO_TIMER_TEXT;
// Stops the song and the driver's output and frees the slot.
void playback_stop();
// True while the song plays (it stops by itself at its end unless it loops).
[[nodiscard]] bool playback_running();
// The routine's state, for a display of where the song stands.
[[nodiscard]] const Player& playback_player();
// The same state lent while no song plays, to walk a song without a card (to find its
// length): a DOS program has no near memory for a second one. Null while a song plays;
// playback_start sets it afresh.
[[nodiscard]] Player* playback_idle_player();
// Asks the routine to go on from the first row of position `order` at its next tick, as a
// jump in the song would; a position at or past the song's end ends it.
void playback_goto(uint16_t order);
// While paused the song stands still and its voices are silent; the driver is still
// serviced, so the card keeps playing (silence) rather than repeating its last buffer.
void playback_pause(bool paused);
// What the timer slot calls: one tick.
void playback_tick();
