// DSIK DSM: a RIFF file of tagged blocks, one song block first, then instrument and packed
// pattern blocks in any order; blocks of other types are reported and skipped.
#include "loaders/loader_dsm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "loaders/loader_support.h"

namespace {

constexpr uint32_t RIFF_HEADER_SIZE = 12;
constexpr uint32_t BLOCK_HEADER_SIZE = 8;  // identifier, u32 body length
constexpr uint32_t SONG_HEADER_SIZE = 192;
constexpr uint32_t INST_HEADER_SIZE = 64;
constexpr uint32_t CHANNELS = 16;  // a packed entry names its channel in four bits
constexpr uint32_t ROWS = 64;
constexpr uint32_t CELL_SIZE = 5;  // note, instrument, volume, command, info
constexpr uint32_t UNPACK_BUFFER_SIZE = CHANNELS * ROWS * CELL_SIZE;
constexpr uint8_t EMPTY = 255;  // an unused field of a cell
constexpr uint32_t SONG_NAME_WIDTH = 28;
constexpr uint32_t SAMPLE_NAME_WIDTH = 28;
constexpr uint32_t STORED_ORDERS = 128;
constexpr uint8_t ORDER_SKIP = 254;  // 254 and 255 mark unused order entries
constexpr uint8_t MAX_VOLUME = 64;
constexpr uint8_t COMMAND_PANNING = 8;
constexpr uint8_t COMMAND_POSITION_JUMP = 11;
constexpr uint8_t LAST_PROTRACKER_COMMAND = 15;
constexpr uint8_t FLAG_CHANNEL = 15;
constexpr uint8_t FLAG_NOTE = 128;
constexpr uint8_t FLAG_INSTRUMENT = 64;
constexpr uint8_t FLAG_VOLUME = 32;
constexpr uint8_t FLAG_COMMAND = 16;

// Fields of the song header, by offset.
constexpr uint32_t ORDER_COUNT_AT = 36;
constexpr uint32_t INSTRUMENT_COUNT_AT = 38;
constexpr uint32_t PATTERN_COUNT_AT = 40;
constexpr uint32_t CHANNEL_COUNT_AT = 42;  // low byte counts
constexpr uint32_t SPEED_AT = 46;
constexpr uint32_t TEMPO_AT = 47;
constexpr uint32_t PANNING_AT = 48;  // 16 bytes: 0..127 = left to right, 128.. = right
constexpr uint32_t ORDERS_AT = 64;
// Fields of an instrument header, by offset.
constexpr uint32_t INST_FLAGS_AT = 13;   // u16: bit 0 looped, bit 1 signed
constexpr uint32_t INST_VOLUME_AT = 15;  // 0..64
constexpr uint32_t INST_LENGTH_AT = 16;
constexpr uint32_t INST_LOOP_START_AT = 20;
constexpr uint32_t INST_LOOP_END_AT = 24;
constexpr uint32_t INST_RATE_AT = 32;  // u16 Hz
constexpr uint32_t INST_NAME_AT = 36;

enum class BlockType { song, instrument, pattern };

struct DsmState {
    std::unique_ptr<uint8_t[]> unpack_buffer;  // cell of channel c, row r at (c * 64 + r) * 5
    std::unique_ptr<uint8_t[]> song_header;    // the first 192 bytes of the song block
    uint32_t block_position = 0;               // body of the last known block
    uint32_t block_length = 0;                 // its stored body length
    char block_id[4] = {};
};

DsmState state;

bool block_is(const char* id) {
    return std::memcmp(state.block_id, id, 4) == 0;
}

bool known_block() {
    return block_is("SONG") || block_is("INST") || block_is("PATT");
}

// Finds the next block of a known type, searching from behind the last known one, so it
// does not matter how much of that block's body was read. The search works in 64 bits so
// that a stored length can never lead it back to an earlier block.
[[nodiscard]] bool dsm_next_block() {
    ByteReader& reader = module_reader();
    const uint64_t next = uint64_t{state.block_position} + state.block_length;
    if (next > reader.size() || !reader.seek(static_cast<uint32_t>(next))) {
        return fail_with(ERROR_LOADING_HEADER);
    }
    for (;;) {
        uint8_t header[BLOCK_HEADER_SIZE];
        if (!reader.bytes(header, BLOCK_HEADER_SIZE)) return fail_with(ERROR_LOADING_HEADER);
        std::memcpy(state.block_id, header, 4);
        state.block_length = stored_le32(header + 4);
        if (known_block()) {
            state.block_position = reader.tell();
            return true;
        }
        std::printf("Skipping unknown block type %4.4s\n", state.block_id);
        (void)reader.skip(state.block_length);
    }
}

uint8_t panning_of(uint8_t stored) {
    return stored < 128 ? static_cast<uint8_t>(stored * 2) : uint8_t{255};
}

// Order entries 254 and 255 are markers, not positions, and entries naming a pattern the
// file does not have are dropped too, so every used position plays a real pattern. The
// song header holds 128 orders, so a larger count stops there.
void take_orders(Module& m, const uint8_t* header) {
    const auto count = static_cast<uint16_t>(
        std::min<uint32_t>(stored_le16(header + ORDER_COUNT_AT), STORED_ORDERS));
    std::memcpy(m.positions, header + ORDERS_AT, count);
    m.position_count = count;
    drop_missing_positions(m, {.first_marker = ORDER_SKIP});
    // Each entry is stored into the next position's slot before it is judged, so a dropped
    // last entry stays in the first free slot.
    const uint8_t last = count == 0 ? 0 : header[ORDERS_AT + count - 1];
    if (count != 0 && (last >= ORDER_SKIP || last >= m.pattern_count))
        m.positions[m.position_count] = last;
}

// Packed entries address 16 channels; channels above them could only ever be empty, so
// the record keeps at most 16.
void take_song_header(Module& m) {
    const uint8_t* header = state.song_header.get();
    m.initial_speed = header[SPEED_AT];
    m.initial_tempo = header[TEMPO_AT];
    m.format_name = copy_text("DSIK DSM-format");
    m.channel_count = static_cast<uint8_t>(std::min<uint32_t>(header[CHANNEL_COUNT_AT], CHANNELS));
    m.pattern_count = stored_le16(header + PATTERN_COUNT_AT);
    m.track_count = static_cast<uint16_t>(m.channel_count * m.pattern_count);
    m.song_name = trimmed_copy(header, SONG_NAME_WIDTH);
    for (uint32_t c = 0; c < CHANNELS; ++c)
        m.channel_panning[c] = panning_of(header[PANNING_AT + c]);
    take_orders(m, header);
    m.instrument_count = stored_le16(header + INSTRUMENT_COUNT_AT);
}

[[nodiscard]] bool read_song_block() {
    if (!dsm_next_block()) return false;
    if (!block_is("SONG") || !module_reader().bytes(state.song_header.get(), SONG_HEADER_SIZE)) {
        return fail_with(ERROR_LOADING_HEADER);
    }
    return true;
}

SampleInfo sample_from_header(const uint8_t* header, uint32_t data_position) {
    SampleInfo sample = default_sample();
    const uint16_t flags = stored_le16(header + INST_FLAGS_AT);
    sample.c2spd = stored_le16(header + INST_RATE_AT);
    sample.volume = header[INST_VOLUME_AT];
    sample.length = stored_le32(header + INST_LENGTH_AT);
    sample.loop_start = stored_le32(header + INST_LOOP_START_AT);
    sample.loop_end = stored_le32(header + INST_LOOP_END_AT);
    sample.flags = 0;
    if ((flags & 1) != 0) sample.flags |= SAMPLE_LOOP;
    if ((flags & 2) != 0) sample.flags |= SAMPLE_SIGNED;
    sample.seek_position = data_position;
    return sample;
}

[[nodiscard]] bool read_instrument(Instrument& instrument) {
    ByteReader& reader = module_reader();
    if (!alloc_single_sample(instrument)) return false;
    uint8_t header[INST_HEADER_SIZE];
    if (!reader.bytes(header, INST_HEADER_SIZE)) return fail_with(ERROR_LOADING_SAMPLEINFO);
    instrument.name = trimmed_copy(header + INST_NAME_AT, SAMPLE_NAME_WIDTH);
    instrument.samples[0] = sample_from_header(header, reader.tell());
    return true;
}

// A data byte the file no longer holds reads as an empty field.
uint8_t field_byte(ByteReader& reader) {
    uint8_t value = EMPTY;
    if (!reader.bytes(&value, 1)) value = EMPTY;
    return value;
}

[[nodiscard]] bool dsm_read_pattern() {
    ByteReader& reader = module_reader();
    uint8_t* buffer = state.unpack_buffer.get();
    std::memset(buffer, EMPTY, UNPACK_BUFFER_SIZE);
    (void)reader.skip(2);  // the packed length is not needed
    uint32_t row = 0;
    while (row < ROWS) {
        uint8_t flags = 0;
        if (!reader.bytes(&flags, 1)) return fail_with(ERROR_LOADING_PATTERN);
        if (flags == 0) {
            ++row;
            continue;
        }
        uint8_t* cell = buffer + ((flags & FLAG_CHANNEL) * ROWS + row) * CELL_SIZE;
        if ((flags & FLAG_NOTE) != 0) cell[0] = field_byte(reader);
        if ((flags & FLAG_INSTRUMENT) != 0) cell[1] = field_byte(reader);
        if ((flags & FLAG_VOLUME) != 0) cell[2] = field_byte(reader);
        if ((flags & FLAG_COMMAND) != 0) {
            cell[3] = field_byte(reader);
            cell[4] = field_byte(reader);
        }
    }
    return true;
}

// Commands above 15 have no Protracker meaning, and passing them on would write opcodes
// of other effect sets or none at all, so they are dropped.
void put_command(uint8_t command, uint8_t info) {
    switch (command) {
        case COMMAND_PANNING:
            if (info < 128) track_put_pt_effect(COMMAND_PANNING, static_cast<uint8_t>(info * 2));
            if (info == 128) track_put_pt_effect(COMMAND_PANNING, 255);
            break;
        case COMMAND_POSITION_JUMP:
            if (info < 128) track_put_pt_effect(COMMAND_POSITION_JUMP, info);
            break;
        default:
            if (command <= LAST_PROTRACKER_COMMAND) track_put_pt_effect(command, info);
    }
}

void put_cell(const uint8_t* cell) {
    const uint8_t note = cell[0], instrument = cell[1], volume = cell[2];
    if (instrument != 0 && instrument != EMPTY) {
        track_put_instrument(static_cast<uint8_t>(instrument - 1));
    }
    if (note != EMPTY) track_put_note(static_cast<uint8_t>(note - 1));
    if (volume <= MAX_VOLUME) track_put_pt_effect(PT_SET_VOLUME, volume);
    put_command(cell[3], cell[4]);
    track_end_row();
}

[[nodiscard]] Track dsm_convert_track(const uint8_t* cells) {
    track_reset();
    for (uint32_t r = 0; r < ROWS; ++r) put_cell(cells + r * CELL_SIZE);
    return track_finish();
}

[[nodiscard]] bool read_pattern_block(Module& m, uint32_t pattern) {
    if (!dsm_read_pattern()) return false;
    for (uint32_t c = 0; c < m.channel_count; ++c) {
        Track& track = m.tracks[pattern * m.channel_count + c];
        track = dsm_convert_track(state.unpack_buffer.get() + c * ROWS * CELL_SIZE);
        if (track.empty()) return false;
    }
    return true;
}

// Instruments and patterns come in file order, each kind counted on its own; blocks beyond
// the announced counts, and a second song block, are passed over.
[[nodiscard]] bool read_instruments_and_patterns(Module& m) {
    uint32_t instrument = 0, pattern = 0;
    while (instrument < m.instrument_count || pattern < m.pattern_count) {
        if (!dsm_next_block()) return false;
        if (block_is("INST") && instrument < m.instrument_count) {
            if (!read_instrument(m.instruments[instrument++])) return false;
        } else if (block_is("PATT") && pattern < m.pattern_count) {
            if (!read_pattern_block(m, pattern++)) return false;
        }
    }
    return true;
}

bool dsm_test() {
    ByteReader& reader = module_reader();
    uint8_t id[RIFF_HEADER_SIZE];
    return reader.seek(0) && reader.bytes(id, sizeof id) && std::memcmp(id, "RIFF", 4) == 0 &&
           std::memcmp(id + 8, "DSMF", 4) == 0;
}

bool dsm_init() {
    state = DsmState{};
    state.unpack_buffer = allocate_block(UNPACK_BUFFER_SIZE, 1);
    if (state.unpack_buffer == nullptr) return false;
    state.song_header = allocate_block(SONG_HEADER_SIZE, 1);
    return state.song_header != nullptr;
}

bool dsm_load() {
    Module& m = working_module();
    state.block_position = 0;
    state.block_length = RIFF_HEADER_SIZE;
    if (!read_song_block()) return false;
    take_song_header(m);
    if (!alloc_instruments() || !alloc_tracks() || !alloc_patterns()) return false;
    return read_instruments_and_patterns(m);
}

void dsm_cleanup() {
    state = DsmState{};
}

}  // namespace

Loader loader_dsm{nullptr, "DSM", "DSM loader v0.1", dsm_init, dsm_test, dsm_load, dsm_cleanup};
