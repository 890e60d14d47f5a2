// MED MMD0 and MMD1: big-endian structures linked by file offsets, a song block with the
// sample loops and the play sequence, and blocks with their own track and line counts.
#include "loaders/loader_med.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "loaders/loader_support.h"

namespace {

constexpr uint32_t HEADER_SIZE = 52;
constexpr uint32_t SONG_SIZE = 788;
constexpr uint32_t SAMPLE_ENTRIES = 63;  // loop entries in the song block
constexpr uint32_t SAMPLE_ENTRY_SIZE = 8;
constexpr uint32_t SAMPLE_HEADER_SIZE = 6;           // u32 length, u16 type
constexpr uint32_t LENGTH_MEANS_EMPTY = 0x4D4D4430;  // "MMD0": no sample header here
constexpr uint32_t PLAY_SEQUENCE_SIZE = 256;
constexpr uint32_t MMD0_CELL_SIZE = 3;
constexpr uint32_t MMD1_CELL_SIZE = 4;
constexpr uint32_t MMD1_BLOCK_INFO_SIZE = 4;  // skipped behind the MMD1 block counts
constexpr uint32_t MAX_MMD1_LINE = 255;
constexpr uint8_t MMD0_NOTE_OFFSET = 35;
constexpr uint8_t MMD1_NOTE_OFFSET = 23;
constexpr uint16_t DEFAULT_TEMPO = 33;  // MED's tempo that plays at 125 beats per minute

// Fields of the header, by offset.
constexpr uint32_t SONG_OFFSET_AT = 8;
constexpr uint32_t BLOCK_TABLE_OFFSET_AT = 16;
constexpr uint32_t SAMPLE_TABLE_OFFSET_AT = 24;
// Fields of the song block, by offset.
constexpr uint32_t BLOCK_COUNT_AT = 504;
constexpr uint32_t SONG_LENGTH_AT = 506;
constexpr uint32_t PLAY_SEQUENCE_AT = 508;
constexpr uint32_t TEMPO_AT = 764;
constexpr uint32_t SAMPLE_COUNT_AT = 787;

enum class BlockFormat { mmd0, mmd1 };

struct MedState {
    std::unique_ptr<uint8_t[]> header;         // 52 bytes
    std::unique_ptr<uint8_t[]> song;           // 788 bytes
    std::unique_ptr<uint8_t[]> block_offsets;  // block count u32, big-endian as stored
    std::unique_ptr<uint8_t[]> block_buffer;   // cell of track t, row r: number r * channels + t
};

MedState state;

// Seeks are not checked: an offset past the end leaves the file at its end, so the reads
// that follow find nothing, as they would behind a real seek past the end.
void seek_to(uint32_t offset) {
    ByteReader& reader = module_reader();
    if (!reader.seek(offset)) (void)reader.seek(reader.size());
}

[[nodiscard]] bool read_at(uint32_t offset, uint8_t* destination, uint32_t count) {
    seek_to(offset);
    return module_reader().bytes(destination, count);
}

uint32_t header_field(uint32_t at) {
    return stored_be32(state.header.get() + at);
}
uint16_t song_field(uint32_t at) {
    return stored_be16(state.song.get() + at);
}

// The song block has loop entries for 63 samples, and no cell can name a later one.
uint32_t sample_count() {
    return std::min<uint32_t>(state.song[SAMPLE_COUNT_AT], SAMPLE_ENTRIES);
}

// The play sequence holds 256 positions.
uint16_t song_length() {
    return static_cast<uint16_t>(
        std::min<uint32_t>(song_field(SONG_LENGTH_AT), PLAY_SEQUENCE_SIZE));
}

// The record holds a tempo in one byte: faster tempos are taken as the fastest it holds.
uint8_t tempo_in_bpm(uint32_t med_tempo) {
    return static_cast<uint8_t>(std::min<uint32_t>(med_tempo * 125 / 33, 255));
}

// Tempo 0 is no MED tempo and would stop any player that divides by it; MED's default
// is taken in its place.
uint8_t initial_tempo_of(uint16_t med_tempo) {
    return tempo_in_bpm(med_tempo == 0 ? DEFAULT_TEMPO : med_tempo);
}

[[nodiscard]] bool read_sample_offsets(uint32_t (&offsets)[SAMPLE_ENTRIES]) {
    uint8_t raw[SAMPLE_ENTRIES * 4];
    const uint32_t count = sample_count();
    if (!read_at(header_field(SAMPLE_TABLE_OFFSET_AT), raw, count * 4)) return false;
    for (uint32_t i = 0; i < count; ++i) offsets[i] = stored_be32(raw + 4 * i);
    return true;
}

[[nodiscard]] bool read_block_offsets() {
    const uint16_t blocks = song_field(BLOCK_COUNT_AT);
    state.block_offsets = allocate_block(blocks, 4);
    if (state.block_offsets == nullptr) return false;
    if (!read_at(header_field(BLOCK_TABLE_OFFSET_AT), state.block_offsets.get(), blocks * 4u)) {
        return fail_with(ERROR_LOADING_HEADER);
    }
    return true;
}

uint32_t block_offset(uint32_t block) {
    return stored_be32(state.block_offsets.get() + 4 * block);
}

void take_song(Module& m) {
    m.position_count = song_length();
    std::memcpy(m.positions, state.song.get() + PLAY_SEQUENCE_AT, m.position_count);
    m.initial_speed = 6;
    m.initial_tempo = initial_tempo_of(song_field(TEMPO_AT));
    m.format_name = copy_text("MED");
    m.channel_count = 0;
    m.pattern_count = song_field(BLOCK_COUNT_AT);
    m.instrument_count = static_cast<uint16_t>(sample_count());
    drop_missing_positions(m);
}

SampleInfo sample_from(const uint8_t* loop_entry, const uint8_t* header, uint32_t data_position) {
    SampleInfo sample = default_sample();
    const uint32_t stored_length = stored_be32(header);
    const uint32_t loop_length = stored_be16(loop_entry + 2);
    sample.length = stored_length >= LENGTH_MEANS_EMPTY ? 0 : stored_length;
    sample.loop_start = 2u * stored_be16(loop_entry);  // the entry counts words
    sample.loop_end = sample.loop_start + 2 * loop_length;
    sample.flags = SAMPLE_SIGNED;
    if (loop_length > 1) sample.flags |= SAMPLE_LOOP;
    sample.c2spd = 8363;
    sample.volume = 64;
    sample.seek_position = data_position;
    return sample;
}

[[nodiscard]] bool read_samples(Module& m, const uint32_t (&offsets)[SAMPLE_ENTRIES]) {
    if (!alloc_instruments()) return false;
    for (uint32_t i = 0; i < m.instrument_count; ++i) {
        Instrument& instrument = m.instruments[i];
        if (!alloc_single_sample(instrument)) return false;
        uint8_t header[SAMPLE_HEADER_SIZE];
        if (!read_at(offsets[i], header, SAMPLE_HEADER_SIZE)) {
            return fail_with(ERROR_LOADING_SAMPLEINFO);
        }
        const uint8_t* loop_entry = state.song.get() + i * SAMPLE_ENTRY_SIZE;
        instrument.samples[0] = sample_from(loop_entry, header, module_reader().tell());
    }
    return true;
}

struct BlockShape {
    uint32_t tracks;
    uint32_t line;  // the block has line + 1 rows
};

// Block headers are not checked: what the file does not hold reads as 0.
BlockShape read_block_shape(BlockFormat format, uint32_t block) {
    ByteReader& reader = module_reader();
    seek_to(block_offset(block));
    if (format == BlockFormat::mmd0) {
        const uint8_t tracks = reader.u8();
        return BlockShape{tracks, reader.u8()};
    }
    const uint16_t tracks = reader.u16be();
    const uint16_t line = reader.u16be();
    (void)reader.skip(MMD1_BLOCK_INFO_SIZE);
    return BlockShape{tracks, line};
}

uint32_t cell_size(BlockFormat format) {
    return format == BlockFormat::mmd0 ? MMD0_CELL_SIZE : MMD1_CELL_SIZE;
}

// The widest block sets the channel count, cut to the 32 channels the record holds (the
// cells of further tracks are read past); the longest block sizes the buffer.
[[nodiscard]] bool measure_blocks(Module& m, BlockFormat format, uint32_t& longest_line) {
    uint32_t widest = 0;
    longest_line = 0;
    for (uint32_t b = 0; b < m.pattern_count; ++b) {
        const BlockShape shape = read_block_shape(format, b);
        if (shape.line > MAX_MMD1_LINE) {
            std::fputs("Can't load patterns > 256 rows\n", stdout);
            return false;
        }
        widest = std::max(widest, shape.tracks);
        longest_line = std::max(longest_line, shape.line);
    }
    m.channel_count = static_cast<uint8_t>(std::min<uint32_t>(widest, MAX_CHANNELS));
    return true;
}

struct MedCell {
    uint8_t note;
    uint8_t instrument;
    uint8_t command;
    uint8_t argument;
};

MedCell decode_cell(BlockFormat format, const uint8_t* b) {
    if (format == BlockFormat::mmd0) {
        const auto instrument = static_cast<uint8_t>((b[1] >> 4) + ((b[0] & 0x80) != 0 ? 16 : 0) +
                                                     ((b[0] & 0x40) != 0 ? 32 : 0));
        return MedCell{static_cast<uint8_t>(b[0] & 0x3F), instrument,
                       static_cast<uint8_t>(b[1] & 0x0F), b[2]};
    }
    return MedCell{static_cast<uint8_t>(b[0] & 0x7F), static_cast<uint8_t>(b[1] & 0x3F),
                   static_cast<uint8_t>(b[2] & 0x0F), b[3]};
}

void put_tempo_command(uint8_t argument) {
    if (argument == 0) {
        track_put_pt_effect(0xD, 0);
    } else if (argument <= 10) {
        track_put_pt_effect(0xF, argument);
    } else if (argument <= 240) {
        track_put_pt_effect(0xF, tempo_in_bpm(argument));
    } else if (argument == 255) {
        track_put_pt_effect(PT_SET_VOLUME, 0);
    }
}

void med_translate_effect(uint8_t command, uint8_t argument) {
    switch (command) {
        case 0x0:
        case 0x1:
        case 0x2:
        case 0x3:
        case 0x4:
        case 0xA:
        case 0xB:
        case 0xC:
            track_put_pt_effect(command, argument);
            break;
        case 0x5:  // vibrato with its nibbles the other way round
            track_put_pt_effect(0x4, static_cast<uint8_t>((argument << 4) | (argument >> 4)));
            break;
        case 0x9:
            if (argument <= 32) track_put_pt_effect(0xF, argument);
            break;
        case 0xD:
            track_put_pt_effect(0xA, argument);
            break;
        case 0xF:
            put_tempo_command(argument);
            break;
        default:  // 6, 7, 8 and E have no counterpart
            break;
    }
}

[[nodiscard]] Track convert_track(BlockFormat format, uint32_t channel, uint32_t rows,
                                  uint32_t channels) {
    const uint32_t size = cell_size(format);
    const uint8_t note_offset = format == BlockFormat::mmd0 ? MMD0_NOTE_OFFSET : MMD1_NOTE_OFFSET;
    track_reset();
    for (uint32_t r = 0; r < rows; ++r) {
        const MedCell cell =
            decode_cell(format, state.block_buffer.get() + (r * channels + channel) * size);
        if (cell.instrument != 0) track_put_instrument(static_cast<uint8_t>(cell.instrument - 1));
        if (cell.note != 0) track_put_note(static_cast<uint8_t>(cell.note + note_offset));
        med_translate_effect(cell.command, cell.argument);
        track_end_row();
    }
    return track_finish();
}

// Reads the same header bytes as the measuring pass, so the block fits the buffer.
void read_block_cells(BlockFormat format, const BlockShape& shape, uint32_t channels) {
    ByteReader& reader = module_reader();
    const uint32_t size = cell_size(format);
    const uint32_t kept = std::min(shape.tracks, channels);
    const uint32_t passed_over = (shape.tracks - kept) * size;
    for (uint32_t r = 0; r <= shape.line; ++r) {
        (void)reader.bytes(state.block_buffer.get() + r * channels * size, kept * size);
        if (passed_over != 0) (void)reader.skip(passed_over);
    }
}

// A track that cannot be finished stays null and the load goes on, as MED files are
// loaded; the record treats a null track as empty. Only the block's own rows are cleared,
// as conversion reads no further.
void convert_block(Module& m, BlockFormat format, uint32_t block) {
    const BlockShape shape = read_block_shape(format, block);
    const uint32_t rows = shape.line + 1;
    m.pattern_rows[block] = static_cast<uint16_t>(rows);
    std::memset(state.block_buffer.get(), 0, rows * m.channel_count * cell_size(format));
    read_block_cells(format, shape, m.channel_count);
    for (uint32_t c = 0; c < m.channel_count; ++c) {
        m.tracks[block * m.channel_count + c] = convert_track(format, c, rows, m.channel_count);
    }
}

[[nodiscard]] bool load_blocks(Module& m, BlockFormat format) {
    uint32_t longest_line = 0;
    if (!measure_blocks(m, format, longest_line)) return false;
    m.track_count = static_cast<uint16_t>(m.channel_count * m.pattern_count);
    if (!alloc_tracks() || !alloc_patterns()) return false;
    const uint32_t cells = m.channel_count * (longest_line + 1);
    state.block_buffer = allocate_block(cells, cell_size(format));
    if (state.block_buffer == nullptr) return false;
    for (uint32_t b = 0; b < m.pattern_count; ++b) convert_block(m, format, b);
    return true;
}

[[nodiscard]] bool mmd0_load_blocks() {
    return load_blocks(working_module(), BlockFormat::mmd0);
}
[[nodiscard]] bool mmd1_load_blocks() {
    return load_blocks(working_module(), BlockFormat::mmd1);
}

bool is_mmd0(const uint8_t* id) {
    return std::memcmp(id, "MMD0", 4) == 0;
}
bool is_mmd1(const uint8_t* id) {
    return std::memcmp(id, "MMD1", 4) == 0;
}

bool med_test() {
    ByteReader& reader = module_reader();
    uint8_t id[4];
    return reader.seek(0) && reader.bytes(id, sizeof id) && (is_mmd0(id) || is_mmd1(id));
}

bool med_init() {
    state = MedState{};
    state.header = allocate_block(HEADER_SIZE, 1);
    if (state.header == nullptr) return false;
    state.song = allocate_block(SONG_SIZE, 1);
    return state.song != nullptr;
}

bool med_load() {
    Module& m = working_module();
    if (!read_at(0, state.header.get(), HEADER_SIZE)) return fail_with(ERROR_LOADING_HEADER);
    if (!read_at(header_field(SONG_OFFSET_AT), state.song.get(), SONG_SIZE)) {
        return fail_with(ERROR_LOADING_HEADER);
    }
    uint32_t sample_offsets[SAMPLE_ENTRIES] = {};
    if (!read_sample_offsets(sample_offsets)) return fail_with(ERROR_LOADING_HEADER);
    if (!read_block_offsets()) return false;
    take_song(m);
    if (!read_samples(m, sample_offsets)) return false;
    return is_mmd0(state.header.get()) ? mmd0_load_blocks() : mmd1_load_blocks();
}

void med_cleanup() {
    state = MedState{};
}

}  // namespace

Loader loader_med{nullptr, "MED", "MED loader v0.1", med_init, med_test, med_load, med_cleanup};
