#include "modlib/track_reader.h"
#include "player/routine.h"

namespace {

constexpr uint16_t FADEOUT_FULL = 32768;

// The row's entry in the channel's track, or null when the track has none.
const uint8_t* channel_row_entry(const SongView& song, uint8_t pattern, uint8_t channel,
                                 uint16_t row) {
    if (pattern >= song.pattern_count || song.patterns == nullptr) return nullptr;
    const uint16_t track = song.patterns[uint32_t{pattern} * song.channel_count + channel];
    if (track >= song.track_count) return nullptr;
    if (song.track_row != nullptr) return song.track_row(track, row);
    return song.tracks != nullptr ? track_find_row(song.tracks[track], row) : nullptr;
}

void read_channel_row(Channel& channel, const uint8_t* entry) {
    channel.operation_count = 0;
    channel.row_note = -1;
    channel.row_instrument = -1;
    if (entry == nullptr) return;
    (void)row_begin(entry);
    for (uint8_t opcode = row_next_byte(); opcode != 0; opcode = row_next_byte()) {
        if (opcode >= OPCODE_COUNT) return;  // a damaged row ends here
        const uint8_t argument = row_next_byte();
        if (opcode == OP_NOTE) {
            // A key off behind a note (XM's K effect) is kept as an effect of its own.
            if (channel.row_note >= 0 && argument == SONG_KEY_OFF) {
                if (channel.operation_count < ROW_OPERATION_MAX) {
                    channel.operations[channel.operation_count++] = {OP_NOTE, argument};
                }
            } else {
                channel.row_note = argument;
            }
        } else if (opcode == OP_INSTRUMENT) {
            channel.row_instrument = argument;
        } else if (channel.operation_count < ROW_OPERATION_MAX) {
            channel.operations[channel.operation_count++] = {opcode, argument};
        }
    }
}

const SongSample* sample_for_note(const SongInstrument* instrument, int16_t note) {
    if (instrument == nullptr || instrument->samples == nullptr) return nullptr;
    const uint8_t index =
        instrument->note_to_sample[note >= 0 && note < SONG_NOTE_COUNT ? note : 0];
    return index < instrument->sample_count ? &instrument->samples[index] : nullptr;
}

bool sample_has_data(const SongSample* sample) {
    return sample != nullptr && sample->handle >= 0 && sample->length != 0;
}

int16_t tuning_of(const Player& player, const SongSample& sample) {
    if (protracker_periods(player.scale)) return finetune_of_rate(sample.c2spd);
    if (player.scale == SCALE_SCREAM) return 0;
    return static_cast<int16_t>(sample.c2spd - 128);
}

void take_sample_defaults(const Player& player, Channel& channel, const SongSample& sample) {
    channel.volume = sample.volume > 64 ? 64 : sample.volume;
    if (player.rules == RULES_FAST) channel.panning = sample.panning;
}

// What starts again with a note, and on Fast Tracker 2 with an instrument number instead:
// the waveforms (unless told to run on), the retrigger and tremor counts, the key, the
// envelopes, the fadeout and the auto-vibrato.
void restart_instrument(Channel& channel) {
    if ((channel.vibrato_wave & 4) == 0) channel.vibrato_position = 0;
    if ((channel.tremolo_wave & 4) == 0) channel.tremolo_position = 0;
    channel.tremor_count = 0;
    channel.retrig_count = 0;
    channel.key_off = 0;
    channel.fadeout = FADEOUT_FULL;
    envelopes_restart(channel);
}

void key_off(const Player& player, Channel& channel) {
    const SongInstrument* instrument = channel.instrument_record;
    channel.key_off = 1;
    // Without a volume envelope there is nothing to release: the note falls silent.
    if (player.rules != RULES_FAST || instrument == nullptr ||
        (instrument->volume_envelope.flags & ENVELOPE_ON) == 0) {
        channel.volume = 0;
    }
}

void trigger_note(const Player& player, Channel& channel, const SongSample* sample) {
    channel.sample = sample;
    channel.trigger = 0;
    channel.position = SamplePosition{};
    if (sample == nullptr) return;
    channel.tuning = tuning_of(player, *sample);
    channel.key = static_cast<int16_t>(channel.note + sample->transpose);
    channel.period = channel_key_period(player, channel, channel.key);
    channel.porta_target = channel.period;
    channel.trigger = sample_has_data(sample) ? 1 : 0;
    channel.trigger_start = 0;
    channel.position.playing = channel.trigger;
    // Fast Tracker 2 leaves all that to the instrument number: a note alone after a key off
    // plays on in the release.
    if (player.rules != RULES_FAST) restart_instrument(channel);
}

struct RowNote {
    int16_t note;  // -1 for none
    bool key_off;
};

// Scream Tracker 3 has no key off, and notes up to its ninth octave; XM's 96 is key off.
RowNote row_note_of(const Player& player, const Channel& channel) {
    const int16_t note = channel.row_note;
    if (player.rules == RULES_SCREAM) return RowNote{note < 120 ? note : int16_t{-1}, false};
    if (note == SONG_KEY_OFF) return RowNote{-1, true};
    return RowNote{note < SONG_KEY_OFF ? note : int16_t{-1}, false};  // beyond the tables
}

// An instrument number sets the volume (and on XM the panning) of its sample; one that
// cannot sound silences the row's note.
void select_instrument(const Player& player, Channel& channel, const RowNote& row) {
    const SongView& song = *player.song;
    channel.instrument = channel.row_instrument;
    channel.instrument_record =
        channel.row_instrument < song.instrument_count && song.instruments != nullptr
            ? &song.instruments[channel.row_instrument]
            : nullptr;
    const SongSample* sample =
        sample_for_note(channel.instrument_record, row.note >= 0 ? row.note : channel.note);
    if (sample == nullptr) {
        if (row.note >= 0) channel.sample = nullptr;
        return;
    }
    take_sample_defaults(player, channel, *sample);
    if (player.rules == RULES_FAST && !row.key_off) restart_instrument(channel);
}

}  // namespace

void channel_reset(Channel& channel, uint8_t panning) {
    channel = Channel{};
    channel.note = -1;
    channel.instrument = -1;
    channel.row_note = -1;
    channel.row_instrument = -1;
    channel.tuning = -1;
    channel.panning = panning;
    channel.fadeout = FADEOUT_FULL;
}

void row_read(Player& player) {
    const SongView& song = *player.song;
    for (uint8_t c = 0; c < player.channel_count; ++c) {
        read_channel_row(player.channels[c],
                         channel_row_entry(song, player.pattern, c, player.row));
    }
}

void row_start_notes(Player& player, Channel& channel) {
    const RowNote row = row_note_of(player, channel);
    const bool portamento = row_has_tone_portamento(player, channel);
    // Protracker and Fast Tracker 2 start no note under a tone portamento: on a channel that
    // has never played, the row's note and instrument come to nothing.
    if (portamento && channel.sample == nullptr && player.rules != RULES_SCREAM) return;
    const bool sliding = portamento && channel.sample != nullptr;

    if (channel.row_instrument >= 0) {
        if (sliding && player.rules == RULES_FAST) {
            // Fast Tracker 2 slides on with the sample it has; the instrument number resets
            // that sample's volume and panning and, unless the row keys off, its envelopes.
            take_sample_defaults(player, channel, *channel.sample);
            if (!row.key_off) restart_instrument(channel);
        } else {
            select_instrument(player, channel, row);
        }
    }
    if (row.key_off) {
        key_off(player, channel);
        return;
    }
    if (row.note < 0) return;
    if (sliding) {
        // An instrument without this note's sample on the slide's row leaves nothing to slide.
        if (channel.sample == nullptr) return;
        // The note is only where the slide goes: the channel keeps the note it plays.
        channel.key = static_cast<int16_t>(row.note + channel.sample->transpose);
        channel.porta_target = channel_key_period(player, channel, channel.key);
        return;
    }
    channel.note = row.note;
    trigger_note(player, channel, sample_for_note(channel.instrument_record, row.note));
    // A note held back by a note delay starts its instrument again, number or not.
    if (player.rules == RULES_FAST && channel.delay_tick != 0 && channel.sample != nullptr)
        restart_instrument(channel);
}

int32_t channel_key_period(const Player& player, const Channel& channel, int16_t key) {
    if (channel.sample == nullptr) return 0;
    return note_period(player.scale, key, channel.tuning, channel.sample->c2spd);
}

void channel_clamp_period(const Player& player, Channel& channel) {
    const PeriodLimits limits = period_limits(player.scale);
    if (channel.period < limits.low) channel.period = limits.low;
    if (channel.period > limits.high) channel.period = limits.high;
}
