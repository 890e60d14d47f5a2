/*
 * Loads a song's packed tracks into two blocks of DOS memory, the raw section and a table of u32
 * offsets, and later finds rows in them. Loading measures the section, reads it whole, then checks
 * each track while indexing it. The row walks depend on that check, as they follow the headers
 * with no bounds test of their own. far_tracks_bind picks the set that far_track_row searches, and
 * every entry found goes through one shared near buffer.
 */
#include "tuneplay/dos/far_tracks.h"

#include "modlib/error_texts.h"
#include "modlib/track_reader.h"

namespace {

// An entry's first byte holds its length in the low five bits, itself included, and the row count
// less one in the top three: 0x45 is a 5 byte entry that covers 3 rows.
constexpr uint8_t LENGTH_MASK = 31;
constexpr uint8_t REPEAT_SHIFT = 5;
constexpr uint32_t EMPTY_TRACK = 0xFFFFFFFFu;  // a length of 0: the source's null track
constexpr uint32_t INDEX_ENTRY_BYTES = 4;

// Only the address is kept, so the bound FarTracks must stay where it is until it is freed or
// another is bound.
const FarTracks* bound = nullptr;
uint8_t row_entry[LENGTH_MASK + 1];

uint8_t section_byte(const FarTracks& tracks, uint32_t offset) {
    return far_read8(far_add(FarPtr{tracks.data_segment, 0}, offset));
}

uint16_t section_u16(const FarTracks& tracks, uint32_t offset) {
    return static_cast<uint16_t>(section_byte(tracks, offset) | section_byte(tracks, offset + 1)
                                                                    << 8);
}

FarPtr index_entry(const FarTracks& tracks, uint16_t track) {
    return far_add(FarPtr{tracks.index_segment, 0}, uint32_t{track} * INDEX_ENTRY_BYTES);
}

uint32_t track_start(const FarTracks& tracks, uint16_t track) {
    const FarPtr entry = index_entry(tracks, track);
    return far_read16(entry) | static_cast<uint32_t>(far_read16(far_add(entry, 2))) << 16;
}

void set_track_start(const FarTracks& tracks, uint16_t track, uint32_t start) {
    const FarPtr entry = index_entry(tracks, track);
    far_write16(entry, static_cast<uint16_t>(start));
    far_write16(far_add(entry, 2), static_cast<uint16_t>(start >> 16));
}

// The row entries must lie inside the track's `length` bytes, hold whole operations, and
// end with the terminator on the last byte.
bool track_sound(const FarTracks& tracks, uint32_t start, uint16_t length) {
    // The shortest track that passes with a row in it is 01 00: an entry without operations, then
    // the terminator at offset 1, where 1 + 1 equals the length of 2.
    for (uint32_t at = 0; at < length;) {
        const uint8_t entry = section_byte(tracks, start + at) & LENGTH_MASK;
        if (entry == 0) return at + 1 == length;
        if (at + entry > length) return false;
        for (uint32_t op = at + 1; op < at + entry;) {
            const uint8_t opcode = section_byte(tracks, start + op);
            // The range is tested before the opcode indexes the argument table.
            if (opcode == 0 || opcode >= OPCODE_COUNT) return false;
            op += 1u + OPCODE_ARGUMENT_COUNT[opcode];
            if (op > at + entry) return false;
        }
        at += entry;
    }
    return false;
}

// Walks the section just read: each length must fit what is left of it.
bool index_tracks(const FarTracks& tracks, uint32_t section_size) {
    uint32_t at = 0;
    for (uint16_t t = 0; t < tracks.count; ++t) {
        const uint16_t length = section_u16(tracks, at);
        at += 2;
        if (length > section_size - at) return false;
        if (length != 0 && !track_sound(tracks, at, length)) return false;
        // The offset points behind the length word. For the section 02 00 01 00 00 00 with two
        // tracks, the index becomes 2 and EMPTY_TRACK.
        set_track_start(tracks, t, length == 0 ? EMPTY_TRACK : at);
        at += length;
    }
    return true;
}

// The section's size, found by stepping over the lengths; the cursor ends behind it.
bool measure_section(FileCursor& cursor, uint16_t count, uint32_t& size) {
    const uint32_t start = cursor.position();
    for (uint16_t t = 0; t < count; ++t) {
        uint16_t length = 0;
        if (!cursor.u16le(length) || !cursor.skip(length)) return false;
    }
    // The size counts the length words too, since they are read along with the tracks.
    size = cursor.position() - start;
    return cursor.seek(start);
}

bool failed_with(FarTracks& tracks, ErrorText text) {
    far_tracks_free(tracks);
    return fail_with(text);
}

}  // namespace

bool far_tracks_load(FileCursor& cursor, uint16_t count, FarTracks& tracks) {
    // Zero segments mark what is not allocated yet, so a failure at any later step frees just what
    // exists.
    tracks = FarTracks{0, 0, count};
    if (count == 0) return true;
    uint32_t size = 0;
    if (!measure_section(cursor, count, size)) return failed_with(tracks, ERROR_LOADING_TRACK);
    tracks.data_segment = dos_alloc(size);
    tracks.index_segment = dos_alloc(uint32_t{count} * INDEX_ENTRY_BYTES);
    if (tracks.data_segment == 0 || tracks.index_segment == 0) {
        return failed_with(tracks, ERROR_ALLOCATING_STRUCTURE);
    }
    if (!cursor.far_bytes(FarPtr{tracks.data_segment, 0}, size) || !index_tracks(tracks, size)) {
        return failed_with(tracks, ERROR_LOADING_TRACK);
    }
    return true;
}

void far_tracks_free(FarTracks& tracks) {
    // Unbinding comes before the memory is given back, so that far_track_row answers null instead
    // of reading a freed block.
    if (bound == &tracks) bound = nullptr;
    if (tracks.data_segment != 0) dos_free(tracks.data_segment);
    if (tracks.index_segment != 0) dos_free(tracks.index_segment);
    tracks = FarTracks{0, 0, 0};
}

uint32_t far_track_rows(const FarTracks& tracks, uint16_t track) {
    const uint32_t start = track_start(tracks, track);
    if (start == EMPTY_TRACK) return 0;
    uint32_t rows = 0;
    for (uint32_t at = start;;) {
        const uint8_t header = section_byte(tracks, at);
        if ((header & LENGTH_MASK) == 0) return rows;
        // Headers 0x45, 0x01 and 0 give 3 + 1 = 4 rows.
        rows += (header >> REPEAT_SHIFT) + 1u;
        at += header & LENGTH_MASK;
    }
}

void far_tracks_bind(const FarTracks* tracks) {
    bound = tracks;
}

// Runs in the timer interrupt: a walk over the track's headers and a copy of one entry.
const uint8_t* far_track_row(uint16_t track, uint16_t row) {
    if (bound == nullptr || track >= bound->count) return nullptr;
    const uint32_t start = track_start(*bound, track);
    if (start == EMPTY_TRACK) return nullptr;
    uint32_t remaining = row;
    for (uint32_t at = start;;) {
        const uint8_t header = section_byte(*bound, at);
        const uint8_t length = header & LENGTH_MASK;
        if (length == 0) return nullptr;
        const uint32_t rows = (header >> REPEAT_SHIFT) + 1u;
        // Row 3 of a track with headers 0x45 and 0x01 is not among the first entry's 3 rows; 0
        // remain, and the second entry is copied. Rows 0 to 2 all get the first entry, header
        // included.
        if (remaining < rows) {
            for (uint8_t i = 0; i < length; ++i) row_entry[i] = section_byte(*bound, at + i);
            return row_entry;
        }
        remaining -= rows;
        at += length;
    }
}
