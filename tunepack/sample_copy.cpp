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

CopyResult copy_sample_data(std::FILE* input, std::FILE* output, uint32_t byte_count) {
    uint32_t left = byte_count;
    while (left > 0) {
        const uint32_t chunk = std::min(left, COPY_CHUNK_SIZE);
        const auto got = static_cast<uint32_t>(std::fread(copy_buffer, 1, chunk, input));
        if (got > 0 && std::fwrite(copy_buffer, 1, got, output) != got) return {false, 0};
        left -= got;
        if (got < chunk) break;
    }
    return {write_zeros(output, left), left};
}
