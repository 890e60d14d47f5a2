// Scream Tracker 2 modules: 1168 bytes of header, 31 sample headers and orders, then
// patterns of 64 rows by 4 channels of 4-byte cells, then samples on 16-byte boundaries.
#include "loaders/loader_stm.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "loaders/loader_support.h"
#include "loaders/s3m_commands.h"

namespace {

constexpr uint8_t CHANNELS = 4;
constexpr uint16_t SAMPLES = 31;
constexpr uint32_t ROWS = 64;
constexpr uint32_t CELL_BYTES = 4;
constexpr uint32_t ROW_BYTES = CHANNELS * CELL_BYTES;
constexpr uint32_t PATTERN_BYTES = ROWS * ROW_BYTES;
constexpr uint32_t ORDER_BYTES = 128;
constexpr uint8_t ORDER_END = 99;
constexpr uint8_t MAJOR_VERSION = 2;
constexpr uint32_t DATA_ALIGNMENT = 16;
constexpr uint8_t NOTE_NONE = 251;  // 251, 253 and 255 hold no note
constexpr uint8_t NOTE_CUT_A = 252;
constexpr uint8_t NOTE_CUT_B = 254;
constexpr uint8_t NO_VOLUME = 65;  // volumes from here on are empty fields
constexpr uint16_t LOOP_END_NONE = 0xFFFF;

struct StmSampleHeader {
    uint8_t name[12];
    uint8_t reserved[4];   // not read
    uint16_t length;       // bytes
    uint16_t loop_start;   // bytes
    uint16_t loop_end;     // bytes; 0 and 0xFFFF mean no loop
    uint8_t volume;        // 0..64
    uint8_t reserved2;     // not read
    uint16_t c2spd;        // Hz of middle C
    uint8_t reserved3[6];  // not read
};

struct StmHeader {
    uint8_t title[20];
    uint8_t tracker[10];    // name, end mark, file type; not read, bytes 1..8 are tested
    uint8_t major_version;  // 2 in every module of the format
    uint8_t minor_version;  // not read
    uint8_t tempo;          // high nibble: ticks per row
    uint8_t pattern_count;
    uint8_t reserved[14];  // not read
    StmSampleHeader samples[SAMPLES];
    uint8_t orders[ORDER_BYTES];  // pattern numbers, 99 ends the song
};

struct StmState {
    std::unique_ptr<StmHeader> header;
    std::unique_ptr<uint8_t[]> pattern_buffer;  // cell of row r, channel c at (r * 4 + c) * 4
};

StmState state;

void read_sample_header(ByteReader& in, StmSampleHeader& s) {
    (void)in.bytes(s.name, sizeof s.name);
    (void)in.bytes(s.reserved, sizeof s.reserved);
    s.length = in.u16le();
    s.loop_start = in.u16le();
    s.loop_end = in.u16le();
    s.volume = in.u8();
    s.reserved2 = in.u8();
    s.c2spd = in.u16le();
    (void)in.bytes(s.reserved3, sizeof s.reserved3);
}

bool read_header(ByteReader& in, StmHeader& h) {
    (void)in.bytes(h.title, sizeof h.title);
    (void)in.bytes(h.tracker, sizeof h.tracker);
    h.major_version = in.u8();
    h.minor_version = in.u8();
    h.tempo = in.u8();
    h.pattern_count = in.u8();
    (void)in.bytes(h.reserved, sizeof h.reserved);
    for (StmSampleHeader& sample : h.samples) read_sample_header(in, sample);
    (void)in.bytes(h.orders, sizeof h.orders);
    return in.ok();
}

// The format has no signature: any file whose byte 30 is 2 passes, unless bytes 21..28
// read "!SCREAM!". A file too short to hold byte 30 is not taken.
bool stm_test() {
    ByteReader& in = module_reader();
    uint8_t tracker[9] = {};
    uint8_t major_version = 0;
    if (!in.seek(21) || !in.bytes(tracker, sizeof tracker) || !in.bytes(&major_version, 1)) {
        return false;
    }
    return major_version == MAJOR_VERSION && std::memcmp(tracker, "!SCREAM!", 8) != 0;
}

bool stm_init() {
    state = StmState{};
    state.header = allocate_record<StmHeader>();
    return state.header != nullptr;
}

// Every order before the end mark is a song position, and a list without the mark ends
// after its 128 bytes. Positions that name a pattern the file does not hold are dropped,
// so the song plays the stored ones in order.
void take_orders(Module& m, const uint8_t (&orders)[ORDER_BYTES]) {
    const uint8_t* end = std::find(orders, orders + ORDER_BYTES, ORDER_END);
    m.position_count = static_cast<uint16_t>(std::copy(orders, end, m.positions) - m.positions);
    drop_missing_positions(m);
}

bool take_header(Module& m, const StmHeader& h) {
    m.format_name = copy_text("Screamtracker 2");
    if (m.format_name == nullptr) return fail_with(ERROR_ALLOCATING_STRUCTURE);
    m.song_name = trimmed_copy(h.title, sizeof h.title);
    m.pattern_count = h.pattern_count;
    m.initial_speed = static_cast<uint8_t>(h.tempo >> 4);
    m.initial_tempo = 125;
    m.channel_count = CHANNELS;
    take_orders(m, h.orders);
    m.track_count = static_cast<uint16_t>(CHANNELS * h.pattern_count);
    m.instrument_count = SAMPLES;
    // Scream Tracker 2 slid volumes on every tick, the first included: a playback hint.
    working_hints().fast_slides = true;
    return true;
}

// Commands B..L share their letters and meaning with Scream Tracker 3; A sets the speed
// from the info's high nibble, and M..O do nothing here.
constexpr uint8_t COMMAND_SET_SPEED = 1;
constexpr uint8_t LAST_SHARED_COMMAND = 12;

void put_command(uint8_t command, uint8_t info, RowWriter& row) {
    if (command == COMMAND_SET_SPEED) {
        row.put_pt_effect(PT_SET_SPEED, static_cast<uint8_t>(info >> 4));
    } else if (command <= LAST_SHARED_COMMAND) {
        put_s3m_command(command, info, row);
    }
}

void put_note(uint8_t note, RowWriter& row) {
    if (note == NOTE_CUT_A || note == NOTE_CUT_B) {
        row.put_pt_effect(PT_SET_VOLUME, 0);
    } else if (note < NOTE_NONE) {
        row.put_note(static_cast<uint8_t>(((note >> 4) + 2) * 12 + (note & 15)));
    }
}

// A cell writes instrument, note or note cut, volume and a command of at most two operations.
constexpr uint32_t MAX_CELL_BYTES = 10;
static_assert(MAX_CELL_BYTES <= RowWriter::MAX_BYTES);

void put_cell(const uint8_t* cell, RowWriter& row) {
    const auto instrument = static_cast<uint8_t>(cell[1] >> 3);
    const auto volume = static_cast<uint8_t>((cell[1] & 7) + (cell[2] >> 4) * 8);
    if (instrument != 0) row.put_instrument(static_cast<uint8_t>(instrument - 1));
    put_note(cell[0], row);
    if (volume < NO_VOLUME) row.put_pt_effect(PT_SET_VOLUME, volume);
    put_command(static_cast<uint8_t>(cell[2] & 15), cell[3], row);
}

Track stm_convert_track(const uint8_t* cell) {
    track_reset();
    for (uint32_t r = 0; r < ROWS; ++r, cell += ROW_BYTES) {
        RowWriter row;
        put_cell(cell, row);
        track_end_row(row);
    }
    return track_finish();
}

bool stm_load_patterns(ByteReader& in, Module& m) {
    if (!alloc_patterns() || !alloc_tracks()) return false;
    state.pattern_buffer = allocate_block(PATTERN_BYTES, 1);
    if (state.pattern_buffer == nullptr) return false;
    uint16_t slot = 0;
    for (uint16_t p = 0; p < m.pattern_count; ++p) {
        if (!in.bytes(state.pattern_buffer.get(), PATTERN_BYTES))
            return fail_with(ERROR_LOADING_PATTERN);
        for (uint32_t c = 0; c < CHANNELS; ++c) {
            m.tracks[slot] = stm_convert_track(state.pattern_buffer.get() + c * CELL_BYTES);
            if (m.tracks[slot++].empty()) return false;
        }
    }
    return true;
}

uint32_t align_up(uint32_t position) {
    return (position + DATA_ALIGNMENT - 1) & ~(DATA_ALIGNMENT - 1);
}

void fill_sample(SampleInfo& sample, const StmSampleHeader& stored, uint32_t data_position) {
    sample.c2spd = stored.c2spd;
    sample.volume = stored.volume;
    const bool silent = stored.volume == 0 || stored.length == 1;
    sample.length = silent ? 0 : stored.length;
    sample.loop_start = stored.loop_start;
    sample.loop_end = stored.loop_end;
    sample.seek_position = data_position;
    const bool loops = stored.loop_end != 0 && stored.loop_end != LOOP_END_NONE;
    sample.flags = static_cast<uint16_t>(SAMPLE_SIGNED | (loops ? SAMPLE_LOOP : 0));
    if (sample.loop_end > sample.length) sample.loop_end = sample.length;
}

// Each sample's data starts on a 16-byte boundary behind the patterns; a silent sample
// takes no room.
bool place_samples(ByteReader& in, Module& m) {
    uint32_t position = align_up(in.tell());
    for (uint16_t i = 0; i < SAMPLES; ++i) {
        Instrument& instrument = m.instruments[i];
        const StmSampleHeader& stored = state.header->samples[i];
        if (!alloc_single_sample(instrument)) return false;
        instrument.name = trimmed_copy(stored.name, sizeof stored.name);
        fill_sample(instrument.samples[0], stored, position);
        position = align_up(position + instrument.samples[0].length);
    }
    return true;
}

bool stm_load() {
    ByteReader& in = module_reader();
    StmHeader& h = *state.header;
    in.clear_failure();
    if (!in.seek(0) || !read_header(in, h)) return fail_with(ERROR_LOADING_HEADER);
    Module& m = working_module();
    if (!take_header(m, h) || !alloc_instruments()) return false;
    return stm_load_patterns(in, m) && place_samples(in, m);
}

void stm_cleanup() {
    state = StmState{};
}

}  // namespace

Loader loader_stm{
    nullptr,    "STM",    "STM Loader - V 1.1 - A Coding Nightmare by Oskel and Vanmer of Kelvaro",
    stm_init,   stm_test, stm_load,
    stm_cleanup};
