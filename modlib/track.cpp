/*
 * Encodes tracks in one shared, growing buffer, and measures, compares and checks finished ones.
 * The buffer has to be set up by track_writer_init before a track is begun. track_finish copies
 * the bytes out, so the same buffer serves the next track. Appending reports no failure: lost
 * bytes are only marked, and track_finish turns the mark into an error.
 */
#include "modlib/track.h"

#include <cstdlib>
#include <cstring>

#include "modlib/allocation.h"
#include "modlib/error_texts.h"

namespace {

constexpr uint16_t GROWTH_STEP = 128;
constexpr uint32_t MAX_CAPACITY = 65535;
constexpr uint8_t LENGTH_MASK = 31;
constexpr int REPEAT_SHIFT = 5;

struct EmptyTrack {
    uint16_t rows = 0;
    Track track;  // empty until built
};
EmptyTrack empty_track;

}  // namespace

TrackWriter track_writer;

void track_writer_grow() {
    // The positions are 16-bit: a buffer at its largest drops bytes like a failed growth.
    const uint32_t new_capacity = uint32_t{track_writer.capacity} + GROWTH_STEP;
    // Capacities are multiples of 128, so the largest is 65408; the next step would give 65536,
    // which no longer fits 16 bits. When realloc fails, the old block stays valid and the writer
    // goes on using it.
    auto* grown = new_capacity > MAX_CAPACITY
                      ? nullptr
                      : static_cast<uint8_t*>(std::realloc(track_writer.buffer, new_capacity));
    if (grown == nullptr) {
        // Drop the bytes; the headroom still guarantees nothing was written past the end.
        track_writer.write_position =
            static_cast<uint16_t>(track_writer.capacity - TrackWriter::HEADROOM);
        track_writer.dropped = true;
        return;
    }
    track_writer.buffer = grown;
    track_writer.capacity = static_cast<uint16_t>(new_capacity);
}

bool track_writer_init() {
    // Freeing first lets this be called again without leaking the old buffer.
    track_writer_free();
    track_writer.buffer = static_cast<uint8_t*>(std::malloc(GROWTH_STEP));
    if (track_writer.buffer == nullptr) return fail_with(ERROR_ALLOCATING_STRUCTURE);
    track_writer.capacity = GROWTH_STEP;
    track_reset();
    return true;
}

void track_writer_free() {
    std::free(track_writer.buffer);
    // The fresh state has a null buffer, so freeing twice does no harm.
    track_writer = TrackWriter{};
    empty_track = EmptyTrack{};
}

// Byte 0 is reserved for the first row's header. Its value 0 also stands in as the previous entry:
// its length of 0 matches no row, since a row is at least 1 byte long, so the first row is never
// folded into it.
void track_reset() {
    track_writer.write_position = 1;
    track_writer.row_start = 0;
    track_writer.previous_row_start = 0;
    track_writer.dropped = false;
    track_writer.buffer[0] = 0;
}

Track track_finish() {
    // After the last track_end_row, row_start is the reserved header slot and write_position is
    // one past it, so this 0 becomes the last byte copied.
    track_writer.buffer[track_writer.row_start] = 0;
    // A track that lost bytes would no longer decode; it fails like an allocation.
    if (track_writer.dropped) {
        set_error(ERROR_ALLOCATING_STRUCTURE);
        return Track{};
    }
    Track track;
    if (!allocated([&] {
            track.assign(track_writer.buffer, track_writer.buffer + track_writer.write_position);
        }))
        return Track{};
    return track;
}

// An entry covers at most 8 rows, so 64 empty rows become eight bytes of 0xE1 and the terminator,
// 9 bytes in all. Only the latest row count is kept; another count replaces it.
Track track_of_empty_rows(uint16_t rows) {
    if (empty_track.track.empty() || empty_track.rows != rows) {
        track_reset();
        track_end_empty_rows(rows);
        empty_track = EmptyTrack{rows, track_finish()};
        if (empty_track.track.empty()) return Track{};
    }
    return track_copy(empty_track.track);
}

Track track_copy(const Track& track) {
    Track copy;
    if (!allocated([&] { copy = track; })) return Track{};
    return copy;
}

// Walks from header to header and counts the terminator too. There is no bound to stop it, so the
// track must be well formed.
uint16_t track_length(const uint8_t* track) {
    const uint8_t* entry = track;
    while ((*entry & LENGTH_MASK) != 0) entry += *entry & LENGTH_MASK;
    return static_cast<uint16_t>(entry - track + 1);
}

bool bytes_equal(const uint8_t* a, const uint8_t* b, uint16_t count) {
    return count == 0 || std::memcmp(a, b, count) == 0;
}

bool tracks_equal(const uint8_t* a, const uint8_t* b) {
    // A null track equals nothing, not even another null one.
    if (a == nullptr || b == nullptr) return false;
    const uint16_t length = track_length(a);
    return length == track_length(b) && bytes_equal(a, b, length);
}

// The first terminator ends the check, so bytes behind it are not looked at. An entry of length 1
// is an empty row and has no operations to check.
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
            // In an entry 4, 1, 50, 2 the opcode 2 is the last byte and its argument would lie
            // outside, so op reaches 5, beyond 4, and the track is refused.
            if (op > at + length) return false;
        }
        at += length;
    }
    return false;
}

uint32_t track_row_count(const uint8_t* track) {
    uint32_t rows = 0;
    for (const uint8_t* entry = track; (*entry & LENGTH_MASK) != 0; entry += *entry & LENGTH_MASK) {
        // The header stores the repeats after the first row: 0x61 has 3 in its upper bits and
        // stands for 4 rows.
        rows += (*entry >> REPEAT_SHIFT) + 1u;
    }
    return rows;
}
