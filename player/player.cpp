/*
 * Sets up a song and plays it one tick at a time. player_start derives the rules first, because
 * the scale and tempo depend on them, then resets the channels and the flow. Each player_tick
 * moves to the next row if the last one is done, starts notes, and takes every channel through
 * effects, envelopes and output in that order. All state lives in the Player passed in, so a dry
 * run and a sounding one share the same path.
 */
#include "player/player.h"

#include "player/routine.h"

namespace {

constexpr uint8_t DEFAULT_SPEED = 6;
constexpr uint8_t DEFAULT_TEMPO = 125;
constexpr uint8_t LOWEST_TEMPO = 32;
// Farandole Composer plays 32 / T rows a second at its coarse tempo T, which the tracks
// carry as the speed: T ticks of 1/32 second each, the tempo 80 whatever the song's head says.
constexpr uint8_t FARANDOLE_TEMPO = 80;

// A text shorter than the prefix fails at its own terminator, so nothing past it is read. A null
// text matches nothing.
bool starts_with(const char* text, const char* prefix) {
    if (text == nullptr) return false;
    for (; *prefix != 0; ++prefix, ++text) {
        if (*text != *prefix) return false;
    }
    return true;
}

PitchScale scale_of(const SongView& song, PlayRules rules) {
    if (rules == RULES_FAST) {
        return (song.module_flags & SONG_FLAG_LINEAR) != 0 ? SCALE_XM_LINEAR : SCALE_XM_AMIGA;
    }
    if (rules == RULES_SCREAM) return SCALE_SCREAM;
    // MODs of the PC trackers (xCHN, xxCN) were made to play at 8363 Hz for period 428.
    const bool pc_tracker = starts_with(song.format_name, "Fasttracker") ||
                            starts_with(song.format_name, "TakeTracker");
    return pc_tracker ? SCALE_PC_PERIODS : SCALE_PROTRACKER;
}

// Ultimate Soundtracker's tempo byte sets the Amiga's CIA timer to (240 - x) * 122 counts
// of its 709379 Hz clock, 2.5 ticks a second to the beat; 0 and 120 leave the usual 125.
uint8_t initial_tempo(const SongView& song, PlayRules rules) {
    // Comes first because this format's tempo is fixed, whatever its header holds.
    if (starts_with(song.format_name, "Farandole")) return FARANDOLE_TEMPO;
    const uint8_t ust = song.hints.ust_tempo;
    // The bound of 240 keeps the counts above zero for the division.
    if (rules == RULES_PROTRACKER && ust != 0 && ust != 120 && ust < 240) {
        const uint32_t counts = (240u - ust) * 122u;
        // Adding the counts before dividing by twice the counts rounds to nearest. A byte of 180
        // gives 7320 counts and tempo 242; 200 gives 363, held to 255.
        const uint32_t bpm = (709379u * 5u + counts) / (2u * counts);
        return static_cast<uint8_t>(bpm < LOWEST_TEMPO ? LOWEST_TEMPO : bpm > 255 ? 255 : bpm);
    }
    return song.initial_tempo >= LOWEST_TEMPO ? song.initial_tempo : DEFAULT_TEMPO;
}

// Clears what lasts a single tick, so an effect that does not run leaves nothing behind. The
// previous offsets are saved before they are zeroed.
void begin_tick(Channel& channel) {
    channel.last_period_offset = channel.period_offset;
    channel.period_offset = 0;
    channel.last_volume_offset = channel.volume_offset;
    channel.volume_offset = 0;
    channel.arpeggio = 0;
    channel.tremor_mute = 0;
    channel.trigger = 0;
}

// Composer 669 gives each pattern its own speed, which the tracks do not hold.
void take_pattern_speed(Player& player) {
    const SongHints& hints = player.song->hints;
    if (player.row != 0 || player.pattern >= hints.pattern_speed_count) return;
    const uint8_t speed = hints.pattern_speeds[player.pattern];
    // A speed of 0 leaves the current one, which matters because player_tick divides by the speed.
    if (speed != 0) player.speed = speed;
}

void play_row_start(Player& player) {
    // Must come first: the delays and notes below depend on the row's operations.
    row_read(player);
    for (uint8_t c = 0; c < player.channel_count; ++c) {
        Channel& channel = player.channels[c];
        channel.delay_tick = row_note_delay(player, channel);
        // A channel with a delay is left for player_tick, which starts its notes when the tick
        // reaches delay_tick.
        if (channel.delay_tick == 0) row_start_notes(player, channel);
    }
}

}  // namespace

PlayRules rules_of_song(const SongView& song) {
    // The flag is tested before the name, and any song matching neither test gets Protracker
    // rules.
    if ((song.module_flags & SONG_FLAG_XM) != 0) return RULES_FAST;
    if (starts_with(song.format_name, "Screamtracker")) return RULES_SCREAM;
    return RULES_PROTRACKER;
}

bool player_start(Player& player, const SongView& song, const PlayerSettings& settings) {
    player = Player{};
    if (song.channel_count == 0 || song.channel_count > SONG_MAX_CHANNELS ||
        song.position_count == 0 || song.positions == nullptr || song.hints.song_end == 0) {
        // Marks the player ended, so player_tick on a refused song returns false at once.
        player.ended = 1;
        return false;
    }
    // Only the address is kept; the view must stay valid as long as the player is used.
    player.song = &song;
    player.settings = settings;
    player.rules = rules_of_song(song);
    player.scale = scale_of(song, player.rules);
    player.channel_count = song.channel_count;
    player.speed = song.initial_speed != 0 ? song.initial_speed : DEFAULT_SPEED;
    player.tempo = initial_tempo(song, player.rules);
    player.global_volume = song.hints.global_volume > 64 ? 64 : song.hints.global_volume;
    for (uint8_t c = 0; c < player.channel_count; ++c) {
        channel_reset(player.channels[c], song.channel_panning[c]);
    }
    flow_start(player);
    return true;
}

bool player_tick(Player& player) {
    if (player.ended) return false;
    // The move to the next row waits until this tick, so between ticks the player still describes
    // the row just played.
    if (player.row_done) {
        flow_next_row(player);
        if (player.ended) return false;
    }
    // The tick starts again at 0 on each repeat of a delayed row, while the frame counts on. At
    // speed 6 with one extra repeat, frames 6 to 11 are ticks 0 to 5 again.
    const uint8_t tick = static_cast<uint8_t>(player.frame % player.speed);
    const bool first_pass = player.frame < player.speed;
    for (uint8_t c = 0; c < player.channel_count; ++c) begin_tick(player.channels[c]);
    if (player.frame == 0) play_row_start(player);
    for (uint8_t c = 0; c < player.channel_count; ++c) {
        Channel& channel = player.channels[c];
        // Limited to the first pass, or a delayed note would start again on every repeat of the
        // row.
        if (first_pass && tick != 0 && channel.delay_tick == tick) row_start_notes(player, channel);
        effects_run(player, channel, tick);
        envelopes_tick(player, channel);
        // Needs the offsets and envelope values the two calls above have just set.
        output_compute(player, channel);
        if (player.settings.drive_voices) output_to_voice(player, channel, c);
        // Runs in a dry run too, so that samples end at the same tick with or without voices.
        output_advance_sample(player, channel);
    }
    // After the channels' effects, so the pattern's speed wins over one set on the same tick, and
    // before the row length is tested.
    if (player.frame == 0) take_pattern_speed(player);
    ++player.frame;
    // Not a test for equality, because the speed can drop below the frame already reached. At
    // speed 6 and a row delay of 1 the row ends after 12 frames.
    if (player.frame >= uint32_t{player.speed} * (1u + player.row_delay)) player.row_done = 1;
    // The tick that reaches the limit still counts as played; the next call returns false.
    if (++player.tick >= PLAYER_MAX_TICKS && !player.settings.loop) player.ended = 1;
    return true;
}

// A result below `ticks` means the song ended first.
uint32_t player_run(Player& player, uint32_t ticks) {
    uint32_t played = 0;
    while (played < ticks && player_tick(player)) ++played;
    return played;
}
