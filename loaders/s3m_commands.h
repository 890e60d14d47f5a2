// Scream Tracker's command letters as track operations: the S3M loader's whole table, and
// the Scream Tracker 2 loader's letters B..L, which mean the same there.
#pragma once

#include <cstdint>

#include "modlib/track.h"

inline constexpr uint8_t S3M_TEMPO_FLOOR = 32;  // tempo commands up to this value are dropped

// How a command letter becomes track operations.
enum class S3mOutput : uint8_t {
    dropped,
    pt_effect,    // the Protracker effect `code` with the info
    opcode,       // the opcode `code` and the info, always
    slide_after,  // the Protracker effect `code` with 0, then a volume slide with the info
    special,      // S: by the high nibble of the info
    tempo,        // T: only above 32
};

struct S3mCommandForm {
    S3mOutput output;
    uint8_t code;
};

// Indexed by command number: 1..24 stand for A..X.
inline constexpr S3mCommandForm S3M_COMMANDS[] = {
    {S3mOutput::dropped, 0},                   // 0
    {S3mOutput::opcode, OP_S3M_SET_SPEED},     // A
    {S3mOutput::pt_effect, 0xB},               // B
    {S3mOutput::pt_effect, 0xD},               // C
    {S3mOutput::opcode, OP_S3M_VOLUME_SLIDE},  // D
    {S3mOutput::opcode, OP_S3M_SLIDE_DOWN},    // E
    {S3mOutput::opcode, OP_S3M_SLIDE_UP},      // F
    {S3mOutput::pt_effect, 0x3},               // G
    {S3mOutput::pt_effect, 0x4},               // H
    {S3mOutput::opcode, OP_S3M_TREMOR},        // I
    {S3mOutput::pt_effect, 0x0},               // J
    {S3mOutput::slide_after, 0x4},             // K
    {S3mOutput::slide_after, 0x3},             // L
    {S3mOutput::dropped, 0},                   // M
    {S3mOutput::dropped, 0},                   // N
    {S3mOutput::pt_effect, 0x9},               // O
    {S3mOutput::dropped, 0},                   // P
    {S3mOutput::opcode, OP_S3M_RETRIG},        // Q
    {S3mOutput::pt_effect, 0x6},               // R
    {S3mOutput::special, 0},                   // S
    {S3mOutput::tempo, OP_S3M_SET_TEMPO},      // T
    {S3mOutput::dropped, 0},                   // U
    {S3mOutput::dropped, 0},                   // V
    {S3mOutput::dropped, 0},                   // W
    {S3mOutput::pt_effect, 0x8},               // X
};
inline constexpr uint8_t S3M_COMMAND_COUNT = sizeof S3M_COMMANDS / sizeof S3M_COMMANDS[0];

struct S3mSpecialForm {
    bool kept;
    uint8_t base;  // Protracker E argument, plus the low nibble
};

// Command S by its high nibble.
inline constexpr S3mSpecialForm S3M_SPECIALS[16] = {
    {true, 0x00}, {true, 0x30}, {true, 0x50}, {true, 0x40}, {true, 0x70}, {false, 0},
    {false, 0},   {false, 0},   {true, 0x80}, {false, 0},   {false, 0},   {true, 0x60},
    {true, 0xC0}, {true, 0xD0}, {true, 0xE0}, {false, 0},
};

// Writes command number `command` (1..24 for A..X; anything else is dropped) with its info:
// at most two operations.
inline void put_s3m_command(uint8_t command, uint8_t info, RowWriter& row) {
    if (command >= S3M_COMMAND_COUNT) return;
    const S3mCommandForm form = S3M_COMMANDS[command];
    switch (form.output) {
        case S3mOutput::dropped:
            break;
        case S3mOutput::pt_effect:
            row.put_pt_effect(form.code, info);
            break;
        case S3mOutput::opcode:
            row.put_opcode(form.code, info);
            break;
        case S3mOutput::slide_after:
            row.put_pt_effect(form.code, 0);
            row.put_opcode(OP_S3M_VOLUME_SLIDE, info);
            break;
        case S3mOutput::special: {
            const S3mSpecialForm s = S3M_SPECIALS[info >> 4];
            if (s.kept) row.put_pt_effect(PT_EXTENDED, static_cast<uint8_t>(s.base + (info & 15)));
            break;
        }
        case S3mOutput::tempo:
            if (info > S3M_TEMPO_FLOOR) row.put_opcode(form.code, info);
            break;
    }
}
