// The song as the replay routine reads it: plain numbers, pointers and counts, nothing that
// needs the standard library. The host fills it from a loaded Module and its playback hints;
// a DOS build can fill it straight from a UNI file. The routine only reads it, and checks
// every index it takes from it against the counts given here.
#pragma once

#include <cstdint>

inline constexpr uint8_t SONG_MAX_CHANNELS = 32;
inline constexpr uint8_t SONG_NOTE_COUNT = 96;  // notes 0..95; 96 is key off
inline constexpr uint8_t SONG_KEY_OFF = 96;
inline constexpr uint8_t SONG_ENVELOPE_POINTS = 12;

// The module flags, as the song record holds them.
inline constexpr uint8_t SONG_FLAG_XM = 1;      // XM conventions: c2spd is finetune + 128
inline constexpr uint8_t SONG_FLAG_LINEAR = 2;  // linear frequency table

// Envelope flag bits, as XM stores them.
inline constexpr uint8_t ENVELOPE_ON = 1;
inline constexpr uint8_t ENVELOPE_SUSTAIN = 2;
inline constexpr uint8_t ENVELOPE_LOOP = 4;

struct SongEnvelopePoint {
    uint16_t position;  // tick
    uint16_t value;     // 0..256 (four times the tracker's 0..64)
};

struct SongEnvelope {
    uint8_t flags;        // ENVELOPE_ON, ENVELOPE_SUSTAIN, ENVELOPE_LOOP
    uint8_t point_count;  // points used; anything above SONG_ENVELOPE_POINTS counts as that
    uint8_t sustain;      // point indices; one beyond point_count disables what it names
    uint8_t loop_start;
    uint8_t loop_end;
    SongEnvelopePoint points[SONG_ENVELOPE_POINTS];
};

struct SongSample {
    uint16_t c2spd;    // Hz of middle C; finetune + 128 when the song has SONG_FLAG_XM
    int8_t transpose;  // semitones (XM relative note)
    uint8_t volume;    // 0..64
    uint8_t panning;   // 0..255
    uint32_t length;   // frames
    uint32_t loop_start;
    uint32_t loop_end;  // exclusive
    uint16_t flags;     // the sample flags (SAMPLE_LOOP, SAMPLE_BIDI, ...)
    int16_t handle;     // driver handle the data was loaded under; -1 when there is none
};

// XM auto-vibrato of an instrument (a playback hint: the song record does not keep it).
struct SongAutoVibrato {
    uint8_t type;   // 0 sine, 1 square, 2 ramp down, 3 ramp up
    uint8_t sweep;  // ticks to reach full depth
    uint8_t depth;
    uint8_t rate;
};

struct SongInstrument {
    uint8_t sample_count;
    const SongSample* samples;  // sample_count records, or null when there are none
    uint8_t note_to_sample[SONG_NOTE_COUNT];
    SongEnvelope volume_envelope;
    SongEnvelope panning_envelope;
    uint16_t volume_fadeout;
    SongAutoVibrato auto_vibrato;
};

// What a faithful replay needs that the song record does not hold. A song read from a UNI
// file has none: song_hints_default gives what the routine assumes then.
struct SongHints {
    uint8_t global_volume;     // 0..64; S3M header, 64 elsewhere
    uint8_t fast_slides;       // S3M: volume slides also on the first tick of a row
    uint16_t tracker_version;  // S3M "created with" word (0x1300 is Scream Tracker 3.00), 0 unknown
    uint16_t song_end;         // positions at and beyond this are not played (S3M end marker)
    uint16_t restart_position;  // where a looping song starts again (XM)
    uint8_t ust_tempo;          // 15-instrument MOD: the Ultimate Soundtracker tempo byte, 0 none
    // 669: each pattern's ticks per row (0 keeps the speed), pattern_speed_count of them.
    const uint8_t* pattern_speeds;
    uint16_t pattern_speed_count;
};

struct SongView {
    uint8_t channel_count;  // 1..32
    uint16_t position_count;
    uint16_t pattern_count;
    uint16_t track_count;
    uint16_t instrument_count;
    uint8_t initial_speed;                       // ticks per row
    uint8_t initial_tempo;                       // beats per minute
    const uint8_t* positions;                    // position_count pattern numbers
    uint8_t channel_panning[SONG_MAX_CHANNELS];  // 0..255
    uint8_t module_flags;                        // SONG_FLAG_XM, SONG_FLAG_LINEAR
    const char* format_name;                     // may be null
    const uint16_t* patterns;                    // pattern_count * channel_count track numbers
    const uint16_t* pattern_rows;                // pattern_count row counts
    const uint8_t* const* tracks;  // track_count encoded tracks; a null entry is empty
    // Where the tracks lie outside near memory (the DOS program keeps them in far blocks):
    // gives the entry of `row` in track `track` (< track_count), copied into near memory
    // and valid until the next call, or null past the track's end. Null: read `tracks`.
    const uint8_t* (*track_row)(uint16_t track, uint16_t row);
    const SongInstrument* instruments;  // instrument_count records
    SongHints hints;
};

// Hints for a song that brings none.
[[nodiscard]] inline SongHints song_hints_default(uint16_t position_count) {
    return SongHints{64, 0, 0, position_count, 0, 0, nullptr, 0};
}
