// Reads raw sample data from an open file and converts it on the way: 8 or 16 bits, signed
// or offset binary, delta-encoded or not. Drivers use it while loading a sample.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Resets the delta accumulator; the flags are sample flags (SAMPLE_16BIT, SAMPLE_SIGNED,
// SAMPLE_DELTA count here).
void sample_reader_init(int16_t file, uint16_t input_flags, uint16_t output_flags);

// Fills byte_count bytes in the output format from the file's current position (whole
// samples only: with 16-bit output an odd last byte is left alone). Whatever lies past the
// end of the file comes out as silence in the output format.
void sample_reader_read(uint8_t* destination, uint32_t byte_count);
void sample_reader_read(FarPtr destination, uint32_t byte_count);
