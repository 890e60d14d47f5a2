// A track is one channel of one pattern as a byte stream: row entries of a header byte
// (length in bits 0..4, repeat count in bits 5..7) and the row's operations, then a 0.
#pragma once

#include <cstdint>
#include <vector>

// An encoded track; an empty vector stands for a null track.
using Track = std::vector<uint8_t>;

enum Opcode : uint8_t {
    OP_NOTE = 1,
    OP_INSTRUMENT,
    OP_PT_EFFECT_0,
    OP_PT_EFFECT_F = OP_PT_EFFECT_0 + 15,
    OP_S3M_SET_SPEED,
    OP_S3M_VOLUME_SLIDE,
    OP_S3M_SLIDE_DOWN,
    OP_S3M_SLIDE_UP,
    OP_S3M_TREMOR,
    OP_S3M_RETRIG,
    OP_S3M_SET_TEMPO,
    OP_XM_VOLUME_SLIDE,
    OP_XM_PANNING_SLIDE,
    OPCODE_COUNT
};
static_assert(OP_XM_PANNING_SLIDE == 27);

// Argument bytes per opcode: none for 0, one for every real opcode.
inline constexpr uint8_t OPCODE_ARGUMENT_COUNT[OPCODE_COUNT] = {
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

inline constexpr uint8_t TRACK_KEY_OFF = 96;

// The shared writer. Every loader builds a track as: track_reset, then per row its
// operations and track_end_row, then track_finish.
[[nodiscard]] bool track_writer_init();
void track_writer_free();
void track_reset();
void track_put_byte(uint8_t byte);
void track_put_note(uint8_t note);
void track_put_instrument(uint8_t instrument);
void track_put_pt_effect(uint8_t effect, uint8_t data);
void track_end_row();
// A copy of exactly the encoded bytes; empty (null) when it cannot be allocated.
[[nodiscard]] Track track_finish();

// Readers for playback code: one row is read at a time.
[[nodiscard]] const uint8_t* track_find_row(const uint8_t* track, uint16_t row);
uint8_t row_begin(const uint8_t* entry);
[[nodiscard]] uint8_t row_next_byte();
void row_skip_arguments(uint8_t opcode);

// Measurement.
[[nodiscard]] uint16_t track_length(const uint8_t* track);
[[nodiscard]] bool bytes_equal(const uint8_t* a, const uint8_t* b, uint16_t count);
[[nodiscard]] bool tracks_equal(const uint8_t* a, const uint8_t* b);

// Null for an empty (null) track, so the readers above can be given any Track.
[[nodiscard]] inline const uint8_t* track_bytes(const Track& track) {
    return track.empty() ? nullptr : track.data();
}

// True when `bytes` holds a complete track: every entry inside it, every opcode known with
// its arguments inside its entry, and a terminator. Tracks read from files are checked so.
[[nodiscard]] bool track_is_well_formed(const uint8_t* bytes, std::size_t size);
// Rows a well-formed track encodes.
[[nodiscard]] uint32_t track_row_count(const uint8_t* track);
