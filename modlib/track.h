// A track is one channel of one pattern as a byte stream: row entries of a header byte
// (length in bits 0..4, repeat count in bits 5..7) and the row's operations, then a 0.
#pragma once

#include <cstdint>
#include <vector>

#include "modlib/track_reader.h"

// An encoded track, exactly its bytes with the terminator last, so its size is its length;
// an empty vector stands for a null track.
using Track = std::vector<uint8_t>;

// Protracker effects the loaders write by name.
inline constexpr uint8_t PT_PORTAMENTO = 0x3;
inline constexpr uint8_t PT_VIBRATO = 0x4;
inline constexpr uint8_t PT_PANNING = 0x8;
inline constexpr uint8_t PT_SET_VOLUME = 0xC;
inline constexpr uint8_t PT_EXTENDED = 0xE;
inline constexpr uint8_t PT_SET_SPEED = 0xF;

// The shared writer. Every loader builds a track as: track_reset, then per row its
// operations and track_end_row, then track_finish. Its state is visible here only so that
// appending a byte, done for every byte of every track, is a store and a compare inline.
struct TrackWriter {
    static constexpr uint16_t HEADROOM = 16;  // free bytes kept after every append
    // A row entry's header: its length in bits 0..4, how often it repeats in bits 5..7.
    static constexpr uint8_t LENGTH_MASK = 31;
    static constexpr uint8_t ONE_REPEAT = 1 << 5;
    static constexpr uint8_t MOST_REPEATS = 7 << 5;
    uint8_t* buffer = nullptr;
    uint16_t capacity = 0;
    uint16_t write_position = 0;
    uint16_t row_start = 0;
    uint16_t previous_row_start = 0;
    bool dropped = false;  // a byte of this track could not be stored
};
extern TrackWriter track_writer;

[[nodiscard]] bool track_writer_init();
void track_writer_free();
void track_reset();
// Restores the headroom after an append used it up. When the buffer cannot grow, the bytes
// past the headroom are withdrawn and the track is marked as having lost them.
void track_writer_grow();

inline void track_put_byte(uint8_t byte) {
    track_writer.buffer[track_writer.write_position++] = byte;
    if (track_writer.write_position > track_writer.capacity - TrackWriter::HEADROOM)
        track_writer_grow();
}

// Any other opcode with its one argument, written even when the argument is 0.
inline void track_put_opcode(uint8_t opcode, uint8_t argument) {
    track_put_byte(opcode);
    track_put_byte(argument);
}

inline void track_put_note(uint8_t note) {
    track_put_opcode(OP_NOTE, note);
}

inline void track_put_instrument(uint8_t instrument) {
    track_put_opcode(OP_INSTRUMENT, instrument);
}

inline void track_put_pt_effect(uint8_t effect, uint8_t data) {
    if (effect == 0 && data == 0) return;
    track_put_opcode(static_cast<uint8_t>(OP_PT_EFFECT_0 + effect), data);
}

// Rows are at most 31 bytes: a plain loop beats a call into the C library.
[[nodiscard]] inline bool same_row_bytes(const uint8_t* a, const uint8_t* b, int count) {
    for (int i = 0; i < count; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// The general case of track_end_row, for the row from row_start to write_position: it folds
// into the previous entry when both are byte for byte the same and the entry can repeat once
// more; otherwise its header is stored and the next row's slot reserved. Every field is read
// before the first byte is stored, as a byte store may alias them.
inline void track_store_row() {
    TrackWriter& w = track_writer;
    uint8_t* const buffer = w.buffer;
    const uint16_t previous = w.previous_row_start;
    const uint16_t start = w.row_start;
    const uint16_t end = w.write_position;
    const uint16_t capacity = w.capacity;
    const uint8_t header = buffer[previous];
    const int length = end - start;
    if (header < TrackWriter::MOST_REPEATS && (header & TrackWriter::LENGTH_MASK) == length &&
        same_row_bytes(buffer + previous + 1, buffer + start + 1, length - 1)) {
        buffer[previous] = static_cast<uint8_t>(header + TrackWriter::ONE_REPEAT);
        w.write_position = static_cast<uint16_t>(start + 1);
        return;
    }
    buffer[start] = static_cast<uint8_t>(length);
    buffer[end] = 0;
    w.previous_row_start = start;
    w.row_start = end;
    w.write_position = static_cast<uint16_t>(end + 1);
    if (end + 1 > capacity - TrackWriter::HEADROOM) track_writer_grow();
}

// How many more empty rows the previous entry can take as repeats: none unless the row
// being ended holds nothing and that entry is an empty row short of its last repeat.
inline uint32_t empty_repeats_left() {
    const TrackWriter& w = track_writer;
    if (w.write_position != w.row_start + 1) return 0;
    const uint8_t previous = w.buffer[w.previous_row_start];
    if ((previous & TrackWriter::LENGTH_MASK) != 1 || previous >= TrackWriter::MOST_REPEATS)
        return 0;
    return TrackWriter::MOST_REPEATS / TrackWriter::ONE_REPEAT - previous / TrackWriter::ONE_REPEAT;
}

inline void add_empty_repeats(uint32_t count) {
    uint8_t& previous = track_writer.buffer[track_writer.previous_row_start];
    previous = static_cast<uint8_t>(previous + count * TrackWriter::ONE_REPEAT);
}

inline void track_end_row() {
    // Most rows are empty: one after an empty row that can repeat once more only counts.
    if (empty_repeats_left() > 0) return add_empty_repeats(1);
    track_store_row();
}

// Ends `count` rows that hold nothing, as that many track_end_row calls would.
inline void track_end_empty_rows(uint32_t count) {
    while (count > 0) {
        const uint32_t room = empty_repeats_left();
        if (room == 0) {
            track_store_row();
            --count;
            continue;
        }
        const uint32_t taken = room < count ? room : count;
        add_empty_repeats(taken);
        count -= taken;
    }
}

// One row's operations written straight into the writer's headroom. Its cursor is a local
// value, so each stored byte (which may alias anything) does not make the writer's fields be
// read again; the writer is touched once, when the row ends. A row holds at most HEADROOM
// bytes of operations, more than any loader writes; nothing else may append to the track
// while a RowWriter is open.
class RowWriter {
  public:
    static constexpr uint16_t MAX_BYTES = TrackWriter::HEADROOM;
    static constexpr uint16_t UNTAKEN_BYTES = 2;  // stored past the row by put_opcode_when

    RowWriter() : start_(track_writer.buffer + track_writer.write_position), at_(start_) {}

    void put_opcode(uint8_t opcode, uint8_t argument) {
        at_[0] = opcode;
        at_[1] = argument;
        at_ += 2;
    }
    // The operation only when `wanted`, without a branch, for fields a cell may or may not
    // have: its two bytes are stored either way and kept by moving past them, so a row
    // written so stores up to UNTAKEN_BYTES beyond its end.
    void put_opcode_when(bool wanted, uint8_t opcode, uint8_t argument) {
        at_[0] = opcode;
        at_[1] = argument;
        at_ += wanted ? 2 : 0;
    }
    void put_note(uint8_t note) { put_opcode(OP_NOTE, note); }
    void put_instrument(uint8_t instrument) { put_opcode(OP_INSTRUMENT, instrument); }
    void put_pt_effect(uint8_t effect, uint8_t data) {
        if (effect == 0 && data == 0) return;
        put_opcode(static_cast<uint8_t>(OP_PT_EFFECT_0 + effect), data);
    }
    [[nodiscard]] uint16_t size() const { return static_cast<uint16_t>(at_ - start_); }

  private:
    uint8_t* start_;
    uint8_t* at_;
};

// Closes a row written through `row`, as track_end_row closes one written byte by byte.
inline void track_end_row(const RowWriter& row) {
    const uint16_t size = row.size();
    if (size == 0) return track_end_row();
    track_writer.write_position = static_cast<uint16_t>(track_writer.write_position + size);
    if (track_writer.write_position > track_writer.capacity - TrackWriter::HEADROOM)
        track_writer_grow();
    track_store_row();
}

// A copy of exactly the encoded bytes; empty (null) when it cannot be allocated.
[[nodiscard]] Track track_finish();
// A copy of `track`, or empty (null) when it cannot be allocated.
[[nodiscard]] Track track_copy(const Track& track);
// A copy of the track of `rows` empty rows, or empty (null) when it cannot be allocated. Most
// channels of most patterns hold nothing, all with the same row count, so the encoding is
// built once and kept until track_writer_free. Not to be called while a track is built.
[[nodiscard]] Track track_of_empty_rows(uint16_t rows);

// Measurement.
[[nodiscard]] uint16_t track_length(const uint8_t* track);
[[nodiscard]] bool bytes_equal(const uint8_t* a, const uint8_t* b, uint16_t count);
[[nodiscard]] bool tracks_equal(const uint8_t* a, const uint8_t* b);

// Null for an empty (null) track, so the readers above can be given any Track.
[[nodiscard]] inline const uint8_t* track_bytes(const Track& track) {
    return track.empty() ? nullptr : track.data();
}

// True when `bytes` holds a complete track: every entry inside it, every opcode known with
// its arguments inside its entry, and a terminator. Tracks read from files are checked so.
[[nodiscard]] bool track_is_well_formed(const uint8_t* bytes, std::size_t size);
// Rows a well-formed track encodes.
[[nodiscard]] uint32_t track_row_count(const uint8_t* track);
