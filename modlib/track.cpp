#include "modlib/track.h"

#include <cstdlib>
#include <cstring>

#include "modlib/allocation.h"
#include "modlib/error_texts.h"

namespace {

constexpr uint16_t GROWTH_STEP = 128;
constexpr uint16_t HEADROOM = 16;  // free bytes kept after every append
constexpr uint32_t MAX_CAPACITY = 65535;
constexpr uint8_t LENGTH_MASK = 31;
constexpr int REPEAT_SHIFT = 5;
constexpr int MAX_REPEATS = 7;

struct TrackWriter {
    uint8_t* buffer = nullptr;
    uint16_t capacity = 0;
    uint16_t write_position = 0;
    uint16_t row_start = 0;
    uint16_t previous_row_start = 0;
    bool dropped = false;  // a byte of this track could not be stored
};

TrackWriter writer;

void grow_if_needed() {
    if (writer.write_position <= writer.capacity - HEADROOM) return;
    // The positions are 16-bit: a buffer at its largest drops bytes like a failed growth.
    const uint32_t new_capacity = uint32_t{writer.capacity} + GROWTH_STEP;
    auto* grown = new_capacity > MAX_CAPACITY
                      ? nullptr
                      : static_cast<uint8_t*>(std::realloc(writer.buffer, new_capacity));
    if (grown == nullptr) {
        // Drop the byte; the headroom still guarantees nothing was written past the end.
        --writer.write_position;
        writer.dropped = true;
        return;
    }
    writer.buffer = grown;
    writer.capacity = static_cast<uint16_t>(new_capacity);
}

}  // namespace

bool track_writer_init() {
    track_writer_free();
    writer.buffer = static_cast<uint8_t*>(std::malloc(GROWTH_STEP));
    if (writer.buffer == nullptr) return fail_with(ERROR_ALLOCATING_STRUCTURE);
    writer.capacity = GROWTH_STEP;
    track_reset();
    return true;
}

void track_writer_free() {
    std::free(writer.buffer);
    writer = TrackWriter{};
}

void track_reset() {
    writer.write_position = 1;
    writer.row_start = 0;
    writer.previous_row_start = 0;
    writer.dropped = false;
    writer.buffer[0] = 0;
}

void track_put_byte(uint8_t byte) {
    writer.buffer[writer.write_position++] = byte;
    grow_if_needed();
}

void track_put_opcode(uint8_t opcode, uint8_t argument) {
    track_put_byte(opcode);
    track_put_byte(argument);
}

void track_put_note(uint8_t note) {
    track_put_opcode(OP_NOTE, note);
}

void track_put_instrument(uint8_t instrument) {
    track_put_opcode(OP_INSTRUMENT, instrument);
}

void track_put_pt_effect(uint8_t effect, uint8_t data) {
    if (effect == 0 && data == 0) return;
    track_put_byte(static_cast<uint8_t>(OP_PT_EFFECT_0 + effect));
    track_put_byte(data);
}

void track_end_row() {
    uint8_t* buffer = writer.buffer;
    const uint16_t previous = writer.previous_row_start;
    const uint16_t start = writer.row_start;
    const uint8_t header = buffer[previous];
    const int repeats = header >> REPEAT_SHIFT;
    const int length = header & LENGTH_MASK;
    const int current = writer.write_position - start;

    if (repeats < MAX_REPEATS && current == length &&
        std::memcmp(buffer + previous + 1, buffer + start + 1, current - 1) == 0) {
        buffer[previous] = static_cast<uint8_t>(header + (1 << REPEAT_SHIFT));
        writer.write_position = static_cast<uint16_t>(start + 1);
        return;
    }
    buffer[start] = static_cast<uint8_t>(current);
    writer.previous_row_start = start;
    writer.row_start = writer.write_position;
    // Reserve the next row's header slot.
    track_put_byte(0);
}

Track track_finish() {
    writer.buffer[writer.row_start] = 0;
    // A track that lost bytes would no longer decode; it fails like an allocation.
    if (writer.dropped) {
        set_error(ERROR_ALLOCATING_STRUCTURE);
        return Track{};
    }
    Track track;
    if (!allocated([&] { track.assign(writer.buffer, writer.buffer + writer.write_position); }))
        return Track{};
    return track;
}

uint16_t track_length(const uint8_t* track) {
    uint16_t total = 0;
    for (const uint8_t* entry = track; (*entry & LENGTH_MASK) != 0; entry += *entry & LENGTH_MASK) {
        total = static_cast<uint16_t>(total + (*entry & LENGTH_MASK));
    }
    return static_cast<uint16_t>(total + 1);
}

bool bytes_equal(const uint8_t* a, const uint8_t* b, uint16_t count) {
    return count == 0 || std::memcmp(a, b, count) == 0;
}

bool tracks_equal(const uint8_t* a, const uint8_t* b) {
    if (a == nullptr || b == nullptr) return false;
    const uint16_t length = track_length(a);
    return length == track_length(b) && bytes_equal(a, b, length);
}

bool track_is_well_formed(const uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = bytes[at] & LENGTH_MASK;
        if (length == 0) return at + 1 <= size;
        if (at + length > size) return false;
        for (std::size_t op = at + 1; op < at + length;) {
            const uint8_t opcode = bytes[op];
            if (opcode == 0 || opcode >= OPCODE_COUNT) return false;
            op += 1u + OPCODE_ARGUMENT_COUNT[opcode];
            if (op > at + length) return false;
        }
        at += length;
    }
    return false;
}

uint32_t track_row_count(const uint8_t* track) {
    uint32_t rows = 0;
    for (const uint8_t* entry = track; (*entry & LENGTH_MASK) != 0; entry += *entry & LENGTH_MASK) {
        rows += (*entry >> REPEAT_SHIFT) + 1u;
    }
    return rows;
}
