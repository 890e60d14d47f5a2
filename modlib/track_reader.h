// The track stream's opcodes and its readers, shared by the module library and the replay
// routine of the sound half, so it depends on <cstdint> alone. A track is a sequence of row
// entries (a header byte: length in bits 0..4, repeat count in bits 5..7, then the row's
// operations) ended by a 0.
#pragma once

#include <cstdint>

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

// One row is read at a time. The entry covering `row`, or null past the track's end.
[[nodiscard]] const uint8_t* track_find_row(const uint8_t* track, uint16_t row);
uint8_t row_begin(const uint8_t* entry);
// The next byte of the row, or 0 (which is no opcode) once the row is read.
[[nodiscard]] uint8_t row_next_byte();
void row_skip_arguments(uint8_t opcode);
