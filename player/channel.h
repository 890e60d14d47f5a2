// One channel's state in the replay routine: what its rows last gave it, the memories of its
// effects, its envelopes, where its sample stands, and what its voice was given.
#pragma once

#include <cstdint>

#include "player/song_view.h"

inline constexpr uint8_t ROW_OPERATION_MAX = 8;

struct RowOperation {
    uint8_t opcode;
    uint8_t argument;
};

// Where a sample's playing position stands, followed from frequency and tick length so a
// one-shot sample is known to have ended.
struct SamplePosition {
    uint32_t frame;
    uint8_t fraction;  // 1/256 frame
    uint8_t playing;
};

struct EnvelopeState {
    uint16_t tick;
    uint16_t value;  // 0..256 on this tick
};

struct Channel {
    // Trace values: the OP_NOTE and instrument the channel holds, -1 before any.
    int16_t note;
    int16_t instrument;

    const SongInstrument* instrument_record;  // null when the instrument has no record
    const SongSample* sample;                 // null when nothing can sound
    int16_t key;     // the note with the sample's transpose, for the pitch tables
    int16_t tuning;  // Protracker finetune index (-1 for a plain rate) or XM finetune

    // The row being played: its operations, in order, with the note and instrument apart.
    RowOperation operations[ROW_OPERATION_MAX];
    uint8_t operation_count;
    int16_t row_note;        // -1 none
    int16_t row_instrument;  // -1 none
    uint8_t delay_tick;      // note delay: the row's note starts on this tick (0 = at once)

    // Pitch, in the scale's period units.
    int32_t period;
    int32_t porta_target;
    int32_t period_offset;       // vibrato of this tick
    int32_t last_period_offset;  // vibrato of the tick before
    int16_t arpeggio;            // semitones added on this tick

    // Volume and panning.
    int16_t volume;              // 0..64
    int16_t volume_offset;       // tremolo of this tick
    int16_t last_volume_offset;  // tremolo of the tick before
    uint8_t panning;             // 0..255
    uint8_t tremor_mute;         // tremor holds the volume at 0 on this tick

    // Effect memories.
    uint8_t porta_speed;
    uint8_t slide_up;
    uint8_t slide_down;
    uint8_t fine_slide_up;
    uint8_t fine_slide_down;
    uint8_t volume_slide;
    uint8_t fine_volume_up;
    uint8_t fine_volume_down;
    uint8_t panning_slide;
    uint8_t sample_offset;
    uint8_t retrig;
    uint8_t tremor;
    uint8_t arpeggio_memory;
    uint8_t vibrato_speed;
    uint8_t vibrato_depth;
    uint8_t tremolo_speed;
    uint8_t tremolo_depth;

    // Waveforms: low 2 bits the shape, bit 2 set = keep the position at a new note.
    uint8_t vibrato_wave;
    uint8_t tremolo_wave;
    uint8_t vibrato_position;  // 0..63
    uint8_t tremolo_position;
    uint8_t glissando;  // tone portamento in whole semitones

    uint8_t tremor_count;
    uint8_t retrig_count;

    // Pattern loop.
    uint16_t loop_row;
    uint8_t loop_count;

    // Instrument envelopes, fadeout and auto-vibrato (XM).
    uint8_t key_off;
    uint16_t fadeout;  // 32768 = full, counts down after key off
    EnvelopeState volume_envelope;
    EnvelopeState panning_envelope;
    uint16_t auto_vibrato_ticks;
    uint8_t auto_vibrato_position;

    SamplePosition position;
    // voice_play is due on this tick, from this frame.
    uint8_t trigger;
    uint32_t trigger_start;

    // What the voice was given.
    uint8_t out_volume;
    uint8_t out_panning;
    uint32_t out_frequency_mhz;
};
