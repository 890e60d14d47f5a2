// The sample record shared by the module library and the sound half. It must stay usable
// from code built without the standard library, so it depends on <cstdint> alone.
#pragma once

#include <cstdint>

enum SampleFlags : uint16_t {
    SAMPLE_16BIT = 1,   // 16-bit little-endian words; otherwise 8-bit
    SAMPLE_SIGNED = 4,  // signed data; otherwise offset binary
    SAMPLE_LOOP = 8,    // loops between loop_start and loop_end
    SAMPLE_BIDI = 16,   // the loop runs forwards and backwards
    SAMPLE_DELTA = 32,  // each value is the difference to the previous one
    SAMPLE_XM = 64,     // set on every XM sample; nothing tests it
};

// The first 19 bytes (c2spd to flags) are a file format: see sample_fields in module.cpp.
struct SampleInfo {
    uint16_t c2spd;       // Hz of middle C; finetune + 128 in XM-convention modules
    int8_t transpose;     // relative note in semitones
    uint8_t volume;       // 0..64
    uint8_t panning;      // 0 = left .. 255 = right
    uint32_t length;      // frames
    uint32_t loop_start;  // frames
    uint32_t loop_end;    // frames, exclusive
    uint16_t flags;       // SampleFlags
    // Not stored in files.
    uint32_t seek_position;  // absolute offset of the data; 0 = wherever the file stands
    char* name;              // owned (released with std::free), or null
    int16_t handle;          // handle from the sample store; -1 while none
};

inline constexpr uint16_t SAMPLE_HEAD_SIZE = 19;
