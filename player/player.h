// The replay routine: plays a song view tick by tick, as the tracker it came from did, on
// one driver voice per channel. The timer service calls it at the song's tempo (playback.h);
// tests, the trace and the fuzz target drive a Player of their own with player_tick.
#pragma once

#include <cstdint>

#include "player/channel.h"
#include "player/pitch.h"
#include "player/song_view.h"

struct PlayerSettings {
    uint8_t loop;          // at the song's end start again instead of stopping
    uint8_t drive_voices;  // give each tick's results to the voices (0 for a dry run)
};

// Whose effect semantics the song's tracks carry.
enum PlayRules : uint8_t {
    RULES_PROTRACKER,  // MOD and the formats whose loaders write Protracker effects
    RULES_SCREAM,      // S3M and STM
    RULES_FAST,        // XM
};

// A song that is not asked to loop ends after this many ticks (over five hours at tempo
// 125) whatever its jumps and loops do.
inline constexpr uint32_t PLAYER_MAX_TICKS = 1000000;

struct Player {
    const SongView* song;
    PlayerSettings settings;
    PlayRules rules;
    PitchScale scale;
    uint8_t channel_count;

    // Where the song stands on the tick just played.
    uint16_t order;
    uint8_t pattern;
    uint16_t row;
    uint16_t rows;   // of the pattern
    uint16_t frame;  // tick within the row, counting on through a row delay
    uint8_t speed;
    uint8_t tempo;
    uint8_t global_volume;  // 0..64
    uint32_t tick;          // ticks played

    // Flow requests of the current row, carried out when it ends.
    uint8_t row_delay;  // extra repeats of the row (pattern delay)
    uint8_t delay_set;  // a pattern delay was given on this row already
    uint8_t jump;       // a position jump was given
    uint16_t jump_order;
    uint8_t pattern_break;  // a pattern break was given
    uint16_t break_row;
    uint8_t loop_jump;  // a pattern loop goes back
    uint16_t loop_row;
    uint8_t row_done;  // the row's last tick has been played
    uint8_t ended;

    Channel channels[SONG_MAX_CHANNELS];
    // One bit per row of each position: rows played, to find where the song starts over.
    uint8_t played[256][32];
};

// Checks the view's head and sets the player at the song's first row. False for a song that
// cannot be played at all (no channels, no positions).
[[nodiscard]] bool player_start(Player& player, const SongView& song,
                                const PlayerSettings& settings);
// Plays one tick: the row on its first tick, the running effects on the others, envelopes,
// then frequency, volume and panning per channel (and per voice when driving voices).
// False, doing nothing, once the song has ended.
bool player_tick(Player& player);
// Goes on from the first row of position `order` at the next tick, counting the rows played
// afresh (so going back does not end the song); at or past the song's end the song ends.
void player_goto(Player& player, uint16_t order);
// Runs a song without a card for at most `ticks` ticks; the ticks played.
uint32_t player_run(Player& player, uint32_t ticks);

[[nodiscard]] PlayRules rules_of_song(const SongView& song);
