// Copies sample data from the source file into the UNI file in small chunks, so that no
// sample is ever held in memory as a whole.
#pragma once

#include <cstdint>
#include <cstdio>

#include "modlib/byte_reader.h"

inline constexpr uint32_t COPY_CHUNK_SIZE = 8000;

struct CopyResult {
    bool written;      // false when the output refused a write
    uint32_t missing;  // bytes the input lacked, written as zeros
};

// Copies `byte_count` bytes from where the input's reader stands. Where the input ends early
// the rest is written as zeros, so every later sample stays where the UNI file says it is.
[[nodiscard]] CopyResult copy_sample_data(ByteReader& input, std::FILE* output,
                                          uint32_t byte_count);
