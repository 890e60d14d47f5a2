// Farandole Composer: 16 channels, patterns with their own row counts, up to 64 samples
// chosen by a bit map, and a song text; of the effects only the speed setting is kept.
#include "loaders/loader_far.h"

#include <algorithm>
#include <cstring>

#include "loaders/loader_support.h"

namespace {

constexpr uint8_t SIGNATURE[4] = {0x46, 0x41, 0x52, 0xFE};
constexpr uint32_t HEADER_SIZE = 98;
constexpr uint32_t SONG_BLOCK_SIZE = 771;
constexpr uint32_t CHANNELS = 16;
constexpr uint32_t CELL_SIZE = 4;  // note, instrument, volume, effect
constexpr uint32_t ROW_SIZE = CHANNELS * CELL_SIZE;
constexpr uint32_t BUFFER_ROWS = 256;
constexpr uint32_t PATTERN_BUFFER_SIZE = BUFFER_ROWS * ROW_SIZE;
constexpr uint32_t PATTERN_SLOTS = 256;
constexpr uint32_t PATTERN_PREFIX = 2;  // break byte and tempo byte before the cells
constexpr uint32_t SONG_NAME_WIDTH = 40;
constexpr uint32_t SAMPLE_HEADER_SIZE = 48;
constexpr uint32_t SAMPLE_NAME_WIDTH = 32;
constexpr uint32_t SAMPLE_MAP_SIZE = 8;
constexpr uint32_t SAMPLE_SLOTS = 64;
constexpr uint8_t NOTE_OFFSET = 35;
constexpr uint8_t INITIAL_TEMPO = 88;
constexpr uint8_t EFFECT_SET_SPEED = 0xF;

// Fields of the first header, by offset.
constexpr uint32_t SONG_NAME_AT = 4;
constexpr uint32_t HEADER_LENGTH_AT = 47;  // u16: file offset of the pattern data
constexpr uint32_t SPEED_AT = 75;
constexpr uint32_t PANNING_AT = 76;      // 16 bytes, low nibble counts
constexpr uint32_t TEXT_LENGTH_AT = 96;  // u16: bytes of song text after the header
// Fields of the song block, by offset.
constexpr uint32_t SONG_LENGTH_AT = 257;
constexpr uint32_t PATTERN_LENGTHS_AT = 259;  // 256 u16: bytes of each pattern, 0 = absent
// Fields of a sample header, by offset.
constexpr uint32_t SAMPLE_LENGTH_AT = 32;  // bytes
constexpr uint32_t LOOP_START_AT = 38;
constexpr uint32_t LOOP_END_AT = 42;
constexpr uint32_t SAMPLE_TYPE_AT = 46;  // bit 0: 16-bit
constexpr uint32_t LOOP_MODE_AT = 47;    // not 0: looped

struct FarState {
    std::unique_ptr<uint8_t[]> header;          // the first 98 bytes of the file
    std::unique_ptr<uint8_t[]> song_block;      // orders, song length, pattern lengths
    std::unique_ptr<uint8_t[]> pattern_buffer;  // cell of row r, channel c at r * 64 + c * 4
};

FarState state;

uint16_t pattern_length(uint32_t pattern) {
    return stored_le16(state.song_block.get() + PATTERN_LENGTHS_AT + 2 * pattern);
}

// One more than the highest pattern with data; absent patterns below it count as well.
uint16_t count_patterns() {
    uint16_t count = 0;
    for (uint32_t p = 0; p < PATTERN_SLOTS; ++p) {
        if (pattern_length(p) != 0) count = static_cast<uint16_t>(p + 1);
    }
    return count;
}

void take_header(Module& m) {
    const uint8_t* header = state.header.get();
    m.format_name = copy_text("Farandole");
    m.song_name = trimmed_copy(header + SONG_NAME_AT, SONG_NAME_WIDTH);
    m.channel_count = CHANNELS;
    m.initial_speed = header[SPEED_AT];
    m.initial_tempo = INITIAL_TEMPO;
    for (uint32_t c = 0; c < CHANNELS; ++c) {
        m.channel_panning[c] = static_cast<uint8_t>(header[PANNING_AT + c] * 16);
    }
}

void take_song_block(Module& m) {
    const uint8_t* song = state.song_block.get();
    m.position_count = song[SONG_LENGTH_AT];
    std::memcpy(m.positions, song, MAX_POSITIONS);
    m.pattern_count = count_patterns();
    m.track_count = static_cast<uint16_t>(CHANNELS * m.pattern_count);
    drop_missing_positions(m);
}

// The pattern data starts at the header length. A header length that points back into
// the song block cannot be right; the patterns are then read from where the song block
// ends, where a consistent file has them.
void seek_pattern_data(uint16_t text_length) {
    const uint32_t read_so_far = HEADER_SIZE + text_length + SONG_BLOCK_SIZE;
    const uint32_t data_start = stored_le16(state.header.get() + HEADER_LENGTH_AT);
    if (data_start > read_so_far) (void)module_reader().skip(data_start - read_so_far);
}

// The buffer holds 256 rows; a break byte of 255 would ask for 257, so the pattern is cut
// to the rows the buffer holds.
uint16_t rows_of(uint8_t break_byte) {
    return static_cast<uint16_t>(std::min<uint32_t>(break_byte + 2u, BUFFER_ROWS));
}

// Fills the pattern buffer with one pattern's cells and gives its break byte. A pattern of
// fewer than three bytes holds no cells and fails, as the format's reader does; cells past
// the buffer could never be played, so they are stepped over.
[[nodiscard]] bool read_pattern(uint16_t length, uint8_t& break_byte) {
    ByteReader& reader = module_reader();
    break_byte = 0;
    std::memset(state.pattern_buffer.get(), 0, PATTERN_BUFFER_SIZE);
    if (length == 0) return true;
    break_byte = reader.u8();
    (void)reader.u8();  // the pattern's tempo is not used
    if (length <= PATTERN_PREFIX) return false;
    const uint32_t cell_bytes = length - PATTERN_PREFIX;
    const uint32_t kept = std::min(cell_bytes, PATTERN_BUFFER_SIZE);
    if (!reader.bytes(state.pattern_buffer.get(), kept)) return false;
    (void)reader.skip(cell_bytes - kept);
    return true;
}

void put_cell(const uint8_t* cell) {
    const uint8_t note = cell[0];
    if (note != 0) {
        track_put_instrument(cell[1]);
        track_put_note(static_cast<uint8_t>(note + NOTE_OFFSET));
    }
    const auto volume = static_cast<uint8_t>(cell[2] & 15);
    if (volume != 0) track_put_pt_effect(PT_SET_VOLUME, static_cast<uint8_t>(volume * 4));
    if ((cell[3] >> 4) == EFFECT_SET_SPEED) {
        track_put_pt_effect(EFFECT_SET_SPEED, static_cast<uint8_t>(cell[3] & 15));
    }
    track_end_row();
}

[[nodiscard]] Track far_convert_track(const uint8_t* first_cell, uint16_t rows) {
    track_reset();
    for (uint32_t r = 0; r < rows; ++r) put_cell(first_cell + r * ROW_SIZE);
    return track_finish();
}

[[nodiscard]] bool read_patterns(Module& m) {
    uint32_t slot = 0;
    for (uint32_t p = 0; p < m.pattern_count; ++p) {
        uint8_t break_byte = 0;
        if (!read_pattern(pattern_length(p), break_byte)) return fail_with(ERROR_LOADING_PATTERN);
        const uint16_t rows = rows_of(break_byte);
        m.pattern_rows[p] = rows;
        for (uint32_t c = 0; c < CHANNELS; ++c) {
            m.tracks[slot] = far_convert_track(state.pattern_buffer.get() + c * CELL_SIZE, rows);
            if (m.tracks[slot++].empty()) return false;
        }
    }
    return true;
}

bool sample_present(const uint8_t* map, uint32_t sample) {
    return ((map[sample / 8] >> (sample & 7)) & 1) != 0;
}

// Samples keep the slot of their number, which the tracks use, so the table reaches up to
// the highest present sample; a number missing below it is an instrument without samples.
uint16_t instrument_slots(const uint8_t* map) {
    uint16_t slots = 0;
    for (uint32_t i = 0; i < SAMPLE_SLOTS; ++i) {
        if (sample_present(map, i)) slots = static_cast<uint16_t>(i + 1);
    }
    return slots;
}

SampleInfo sample_from_header(const uint8_t* header, uint32_t data_position) {
    SampleInfo sample = default_sample();
    sample.length = stored_le32(header + SAMPLE_LENGTH_AT);
    sample.loop_start = stored_le32(header + LOOP_START_AT);
    sample.loop_end = stored_le32(header + LOOP_END_AT);
    sample.volume = 64;
    sample.c2spd = 8363;
    sample.flags = SAMPLE_SIGNED;
    if ((header[SAMPLE_TYPE_AT] & 1) != 0) {
        // The header counts bytes; the record counts 16-bit samples.
        sample.flags |= SAMPLE_16BIT;
        sample.length >>= 1;
        sample.loop_start >>= 1;
        sample.loop_end >>= 1;
    }
    if (header[LOOP_MODE_AT] != 0) sample.flags |= SAMPLE_LOOP;
    sample.seek_position = data_position;
    return sample;
}

[[nodiscard]] bool read_sample(Instrument& instrument) {
    ByteReader& reader = module_reader();
    if (!alloc_single_sample(instrument)) return false;
    uint8_t header[SAMPLE_HEADER_SIZE];
    if (!reader.bytes(header, SAMPLE_HEADER_SIZE)) return fail_with(ERROR_LOADING_SAMPLEINFO);
    instrument.name = trimmed_copy(header, SAMPLE_NAME_WIDTH);
    instrument.samples[0] = sample_from_header(header, reader.tell());
    (void)reader.skip(stored_le32(header + SAMPLE_LENGTH_AT));
    return true;
}

[[nodiscard]] bool read_samples(Module& m) {
    uint8_t map[SAMPLE_MAP_SIZE];
    if (!module_reader().bytes(map, SAMPLE_MAP_SIZE)) return fail_with(ERROR_LOADING_HEADER);
    m.instrument_count = instrument_slots(map);
    if (!alloc_instruments()) return false;
    for (uint32_t i = 0; i < m.instrument_count; ++i) {
        if (sample_present(map, i) && !read_sample(m.instruments[i])) return false;
    }
    return true;
}

bool far_test() {
    ByteReader& reader = module_reader();
    uint8_t id[sizeof SIGNATURE];
    return reader.seek(0) && reader.bytes(id, sizeof id) &&
           std::memcmp(id, SIGNATURE, sizeof SIGNATURE) == 0;
}

bool far_init() {
    state = FarState{};
    state.header = allocate_block(HEADER_SIZE, 1);
    if (state.header == nullptr) return false;
    state.song_block = allocate_block(SONG_BLOCK_SIZE, 1);
    if (state.song_block == nullptr) return false;
    state.pattern_buffer = allocate_block(PATTERN_BUFFER_SIZE, 1);
    return state.pattern_buffer != nullptr;
}

bool far_load() {
    Module& m = working_module();
    ByteReader& reader = module_reader();
    if (!reader.seek(0) || !reader.bytes(state.header.get(), HEADER_SIZE)) {
        return fail_with(ERROR_LOADING_HEADER);
    }
    take_header(m);
    const uint16_t text_length = stored_le16(state.header.get() + TEXT_LENGTH_AT);
    if (!read_comment(text_length)) return false;
    if (!reader.bytes(state.song_block.get(), SONG_BLOCK_SIZE))
        return fail_with(ERROR_LOADING_HEADER);
    take_song_block(m);
    seek_pattern_data(text_length);
    if (!alloc_tracks() || !alloc_patterns()) return false;
    return read_patterns(m) && read_samples(m);
}

void far_cleanup() {
    state = FarState{};
}

}  // namespace

Loader loader_far{nullptr, "FAR", "FAR loader v0.1", far_init, far_test, far_load, far_cleanup};
