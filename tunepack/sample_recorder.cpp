#include "tunepack/sample_recorder.h"

#include <limits>

namespace {

uint16_t count = 0;
uint32_t sample_positions[MAX_RECORDED_SAMPLES];
uint32_t sample_byte_lengths[MAX_RECORDED_SAMPLES];

// Records the data's place and steps over it without reading, so that samples stored back
// to back are found where the next one begins.
int16_t record_sample(std::FILE* file, uint32_t length, uint32_t, uint32_t, uint16_t flags) {
    if (count == MAX_RECORDED_SAMPLES) {
        set_error(ERROR_OUT_OF_HANDLES);
        return -1;
    }
    const uint64_t bytes = (flags & SAMPLE_16BIT) != 0 ? uint64_t{length} * 2 : length;
    const long position = std::ftell(file);
    // Offsets and lengths are 32-bit in the table; a sample beyond that cannot be copied.
    if (position < 0 ||
        static_cast<uint64_t>(position) + bytes > std::numeric_limits<uint32_t>::max()) {
        set_error(ERROR_SAMPLE_TOO_BIG);
        return -1;
    }
    sample_positions[count] = static_cast<uint32_t>(position);
    sample_byte_lengths[count] = static_cast<uint32_t>(bytes);
    ++count;
    std::fseek(file, static_cast<long>(bytes), SEEK_CUR);
    return 1;
}

void forget_sample(int16_t) {}

}  // namespace

void recorder_reset() {
    count = 0;
}
uint16_t recorded_sample_count() {
    return count;
}

RecordedSample recorded_sample(uint16_t index) {
    return RecordedSample{sample_positions[index], sample_byte_lengths[index]};
}

SampleStore recorder_store() {
    return SampleStore{record_sample, forget_sample};
}
