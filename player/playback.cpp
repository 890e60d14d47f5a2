/*
 * Runs the one shared player from a timer slot. playback_start prepares the player, sets up the
 * slot and enables it last; from then on each playback_tick takes a pending jump, plays a tick
 * unless paused, follows tempo changes and services the driver. The main program reaches the tick
 * through the volatile flags and goto_order.
 */
#include "player/playback.h"

#include "modlib/error_texts.h"
#include "sound/driver.h"
#include "sound/timer.h"
#include "sound/voice.h"

namespace {

Player player;
int16_t slot = -1;
// The tempo last given to the timer, so that the slot is set again only when the song changes it.
uint8_t slot_tempo = 0;
volatile uint8_t running = 0;
volatile uint8_t paused = 0;
// Written by the main program, taken by the tick; NO_GOTO when nothing was asked.
constexpr int32_t NO_GOTO = -1;
volatile int32_t goto_order = NO_GOTO;

void silence_voices(uint8_t count) {
    for (uint8_t v = 0; v < count; ++v) voice_set_volume(v, 0);
}

}  // namespace

const char* const PLAYBACK_NO_SONG_TEXT = "The song has no channels or no positions to play";
const char* const PLAYBACK_NO_TIMER_TEXT = "No timer slot is free";

bool playback_start(const SongView& song, const PlayerSettings& settings) {
    if (running) playback_stop();
    // A copy, since the voices must be driven here whatever the caller asked. The song itself is
    // not copied: the player keeps its address, so the view must outlive playback.
    PlayerSettings live = settings;
    live.drive_voices = 1;
    if (!player_start(player, song, live)) {
        last_error = PLAYBACK_NO_SONG_TEXT;
        return false;
    }
    paused = 0;
    goto_order = NO_GOTO;
    slot = timer_alloc();
    if (slot < 0) {
        last_error = PLAYBACK_NO_TIMER_TEXT;
        return false;
    }
    // One voice per channel: the drivers take the voice count at every update.
    if (voice_count < song.channel_count) voice_count = song.channel_count;
    timer_set_callback(slot, playback_tick);
    slot_tempo = player.tempo;
    timer_set_bpm(slot, slot_tempo);
    driver_play_start();
    // Set before the slot is enabled, because a tick that finds it clear does nothing.
    running = 1;
    timer_enable(slot);
    return true;
}

void playback_stop() {
    // Tests the slot rather than the running flag, so a song that ended by itself still gives its
    // slot back.
    if (slot >= 0) {
        timer_disable(slot);
        timer_free(slot);
        slot = -1;
    }
    running = 0;
    silence_voices(player.channel_count);
    driver_play_stop();
}

bool playback_running() {
    return running != 0;
}

const Player& playback_player() {
    return player;
}

Player* playback_idle_player() {
    return running ? nullptr : &player;
}

void playback_goto(uint16_t order) {
    goto_order = order;
}

void playback_pause(bool pause) {
    paused = pause ? 1 : 0;
}

void playback_tick() {
    if (!running) return;
    const int32_t order = goto_order;
    // Handled before the pause test, so a jump asked for while paused is taken at once.
    if (order != NO_GOTO) {
        goto_order = NO_GOTO;
        player_goto(player, static_cast<uint16_t>(order));
    }
    if (paused) {
        silence_voices(player.channel_count);
        driver_update();
        return;
    }
    if (!player_tick(player)) {
        // The song has ended: fall silent and leave the slot idle until stopped.
        running = 0;
        silence_voices(player.channel_count);
        driver_update();
        return;
    }
    if (player.tempo != slot_tempo) {
        slot_tempo = player.tempo;
        timer_set_bpm(slot, slot_tempo);
    }
    driver_update();
}
