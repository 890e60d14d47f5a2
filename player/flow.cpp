// The song flow: which row follows, through jumps, breaks and loops, and where the song
// ends: behind its last position, or where it would go back to a row it has played.
#include "player/routine.h"

namespace {

constexpr uint16_t DEFAULT_ROWS = 64;

uint16_t song_end(const Player& player) {
    const SongView& song = *player.song;
    return song.hints.song_end < song.position_count ? song.hints.song_end : song.position_count;
}

bool was_played(const Player& player, uint16_t order, uint16_t row) {
    return (player.played[order & 255][(row >> 3) & 31] & (1u << (row & 7))) != 0;
}

void clear_played(Player& player) {
    for (auto& order : player.played) {
        for (auto& bits : order) bits = 0;
    }
}

void set_position(Player& player, uint16_t order, uint16_t row) {
    const SongView& song = *player.song;
    player.order = order;
    player.pattern = song.positions[order];
    // A pattern the song does not hold, or one of no rows, plays as empty rows.
    player.rows = player.pattern < song.pattern_count && song.pattern_rows != nullptr &&
                          song.pattern_rows[player.pattern] != 0
                      ? song.pattern_rows[player.pattern]
                      : DEFAULT_ROWS;
    if (player.rows > 256) player.rows = 256;
    player.row = row < player.rows ? row : 0;
    player.frame = 0;
    player.row_done = 0;
}

// Behind the last position: stop, or start again at the restart position when looping.
void end_of_positions(Player& player) {
    const uint16_t restart = player.song->hints.restart_position;
    if (!player.settings.loop || restart >= song_end(player)) {
        player.ended = 1;
        return;
    }
    clear_played(player);
    set_position(player, restart, 0);
}

// A new position drops what the last row asked of the flow: its jump, break, loop and delay.
void drop_row_commands(Player& player) {
    player.jump = 0;
    player.pattern_break = 0;
    player.loop_jump = 0;
    player.row_delay = 0;
    player.delay_set = 0;
}

}  // namespace

void flow_start(Player& player) {
    clear_played(player);
    player.ended = 0;
    set_position(player, 0, 0);
    flow_mark_played(player);
}

void player_goto(Player& player, uint16_t order) {
    if (player.ended) return;
    drop_row_commands(player);
    if (order >= song_end(player)) {
        player.ended = 1;
        return;
    }
    clear_played(player);
    set_position(player, order, 0);
    flow_mark_played(player);
}

void flow_mark_played(Player& player) {
    player.played[player.order & 255][(player.row >> 3) & 31] |=
        static_cast<uint8_t>(1u << (player.row & 7));
}

void flow_next_row(Player& player) {
    uint16_t order = player.order;
    uint16_t row = static_cast<uint16_t>(player.row + 1);
    const bool looping_back = player.loop_jump != 0;
    if (looping_back) {
        row = player.loop_row;
        // The loop's rows are played again on purpose: they do not mark the song's end.
        for (uint16_t r = player.loop_row; r <= player.row && r < 256; ++r) {
            player.played[order & 255][(r >> 3) & 31] &= static_cast<uint8_t>(~(1u << (r & 7)));
        }
    } else if (player.jump || player.pattern_break) {
        order = player.jump ? player.jump_order : static_cast<uint16_t>(order + 1);
        row = player.pattern_break ? player.break_row : 0;
    } else if (row >= player.rows) {
        order = static_cast<uint16_t>(order + 1);
        row = 0;
    }
    drop_row_commands(player);

    if (order >= song_end(player)) {
        end_of_positions(player);
        if (!player.ended) flow_mark_played(player);
        return;
    }
    set_position(player, order, row);
    if (!looping_back && was_played(player, player.order, player.row)) {
        if (!player.settings.loop) {
            player.ended = 1;
            return;
        }
        clear_played(player);
    }
    flow_mark_played(player);
}
