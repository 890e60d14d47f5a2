/*
 * Finds the entry that covers a row and hands out its bytes one at a time. The cursor is shared:
 * row_begin sets it, the other two row functions advance it, and beginning another row abandons
 * the current one.
 */
#include "modlib/track_reader.h"

namespace {

constexpr uint8_t LENGTH_MASK = 31;
constexpr int REPEAT_SHIFT = 5;

struct RowReader {
    const uint8_t* cursor = nullptr;
    const uint8_t* end = nullptr;
};

RowReader reader;

}  // namespace

const uint8_t* track_find_row(const uint8_t* track, uint16_t row) {
    if (track == nullptr) return nullptr;
    uint32_t remaining = row;
    for (uint8_t header = *track; (header & LENGTH_MASK) != 0; header = *track) {
        uint32_t rows = (header >> REPEAT_SHIFT) + 1u;
        if (remaining < rows) return track;
        remaining -= rows;
        track += header & LENGTH_MASK;
    }
    return nullptr;
}

uint8_t row_begin(const uint8_t* entry) {
    const uint8_t length = *entry & LENGTH_MASK;
    reader.cursor = entry + 1;
    reader.end = entry + length;
    return length;
}

uint8_t row_next_byte() {
    // For a terminator row_begin leaves end one byte before cursor, so this must be >= and not ==.
    if (reader.cursor >= reader.end) return 0;
    return *reader.cursor++;
}

void row_skip_arguments(uint8_t opcode) {
    const uint8_t count = opcode < OPCODE_COUNT ? OPCODE_ARGUMENT_COUNT[opcode] : 0;
    for (uint8_t i = 0; i < count; ++i) (void)row_next_byte();
}
