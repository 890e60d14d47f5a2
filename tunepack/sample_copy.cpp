/*
 * Passes a sample through one shared static buffer chunk by chunk, then pads whatever the input
 * lacked from a constant zero block.
 */
#include "tunepack/sample_copy.h"

#include <algorithm>

namespace {

uint8_t copy_buffer[COPY_CHUNK_SIZE];
const uint8_t zero_chunk[COPY_CHUNK_SIZE] = {};

bool write_zeros(std::FILE* output, uint32_t count) {
    while (count > 0) {
        const uint32_t chunk = std::min(count, COPY_CHUNK_SIZE);
        if (std::fwrite(zero_chunk, 1, chunk, output) != chunk) return false;
        count -= chunk;
    }
    return true;
}

}  // namespace

CopyResult copy_sample_data(ByteReader& input, std::FILE* output, uint32_t byte_count) {
    uint32_t left = byte_count;
    while (left > 0) {
        // With 20000 bytes asked and 9000 remaining, the chunks are 8000 and 1000, then 0 ends the
        // loop and 11000 zeros follow.
        const uint32_t chunk = std::min({left, COPY_CHUNK_SIZE, input.remaining()});
        if (chunk == 0 || !input.bytes(copy_buffer, chunk)) break;
        if (std::fwrite(copy_buffer, 1, chunk, output) != chunk) return {false, 0};
        left -= chunk;
    }
    return {write_zeros(output, left), left};
}
