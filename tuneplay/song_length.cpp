#include "tuneplay/song_length.h"

#include "player/playback.h"
#include "player/player.h"

namespace {

// A tick lasts 2500 / tempo ms; in nanoseconds the rounding stays far below a millisecond
// over the longest song.
constexpr uint64_t TICK_NANOSECONDS_TIMES_TEMPO = 2500000000ull;
constexpr uint64_t NANOSECONDS_PER_MILLISECOND = 1000000;

}  // namespace

uint32_t song_length_ms(const SongView& song) {
    // The routine's own state walks the song: the DOS program's near data holds no second
    // one, and a walk that had to do without would report nothing.
    Player* player = playback_idle_player();
    if (player == nullptr || !player_start(*player, song, PlayerSettings{0, 0})) return 0;
    uint64_t nanoseconds = 0;
    while (player_tick(*player)) nanoseconds += TICK_NANOSECONDS_TIMES_TEMPO / player->tempo;
    return static_cast<uint32_t>(nanoseconds / NANOSECONDS_PER_MILLISECOND);
}
