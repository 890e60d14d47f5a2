// The replay routine's parts, shared between its files: reading a row, starting notes, the
// effect tables, envelopes, the song flow and the output of each tick.
#pragma once

#include <cstdint>

#include "player/player.h"

// row.cpp: the current row's operations into each channel, and starting its notes.
void row_read(Player& player);
void row_start_notes(Player& player, Channel& channel);
void channel_reset(Channel& channel, uint8_t panning);

// effects.cpp: each operation of the row, on every tick of the row (tick 0 included).
void effects_run(Player& player, Channel& channel, uint8_t tick);
[[nodiscard]] bool row_has_tone_portamento(const Player& player, const Channel& channel);
[[nodiscard]] uint8_t row_note_delay(const Player& player, const Channel& channel);

// envelope.cpp: XM instrument envelopes, fadeout and auto-vibrato, once per tick.
void envelopes_tick(Player& player, Channel& channel);
void envelopes_restart(Channel& channel);
[[nodiscard]] int32_t auto_vibrato_offset(Player& player, Channel& channel);

// flow.cpp: where the song goes after a row, and whether it has ended.
void flow_start(Player& player);
void flow_next_row(Player& player);
void flow_mark_played(Player& player);

// output.cpp: the tick's volume, frequency and panning per channel, and the sample position.
void output_compute(Player& player, Channel& channel);
void output_to_voice(const Player& player, Channel& channel, uint8_t voice);
void output_advance_sample(const Player& player, Channel& channel);

// The period of a key on the channel's sample, on the song's scale.
[[nodiscard]] int32_t channel_key_period(const Player& player, const Channel& channel, int16_t key);
// The channel's period kept within what the song's tracker allows.
void channel_clamp_period(const Player& player, Channel& channel);
