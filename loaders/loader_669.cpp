// Composer 669 modules: a 497-byte header, 25-byte sample records, then patterns of 64 rows
// by 8 channels of 3-byte cells; only notes, instruments and volumes are taken.
#include "loaders/loader_669.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "loaders/loader_support.h"

namespace {

constexpr uint8_t CHANNELS = 8;
constexpr uint32_t STORED_ROWS = 64;
constexpr uint32_t CELL_BYTES = 3;
constexpr uint32_t PATTERN_BYTES = STORED_ROWS * CHANNELS * CELL_BYTES;
constexpr uint32_t TABLE_ENTRIES = 128;  // orders, tempos and break rows
constexpr uint8_t ORDER_END = 255;
constexpr uint8_t NOTE_OFFSET = 24;
constexpr uint8_t NOTE_VOLUME_ONLY = 62;  // cells 0xF8..0xFB: a volume, no note
constexpr uint8_t NOTE_NOTHING = 63;
constexpr uint8_t CELL_VOLUME_ONLY = 0xFE;  // the format's own "no note, volume only" cell
constexpr uint32_t LOOP_END_NONE = 0xFFFFF;
constexpr uint8_t OPENING_TEMPO = 78;  // Protracker tempo and speed every track opens with
constexpr uint8_t OPENING_SPEED = 3;

struct S669Header {
    uint8_t signature[2];  // "if", or "JN" for the extended variant
    uint8_t message[108];  // not read
    uint8_t sample_count;
    uint8_t pattern_count;
    uint8_t loop_order;                 // not read
    uint8_t orders[TABLE_ENTRIES];      // pattern numbers, 255 ends the song
    uint8_t tempos[TABLE_ENTRIES];      // ticks per row of each pattern: a playback hint
    uint8_t break_rows[TABLE_ENTRIES];  // last row of each pattern, 0..63
};

struct S669State {
    std::unique_ptr<uint8_t[]> pattern_buffer;  // cell of row r, channel c at (r * 8 + c) * 3
    std::unique_ptr<S669Header> header;
};

S669State state;

bool read_header(ByteReader& in, S669Header& h) {
    (void)in.bytes(h.signature, sizeof h.signature);
    (void)in.bytes(h.message, sizeof h.message);
    h.sample_count = in.u8();
    h.pattern_count = in.u8();
    h.loop_order = in.u8();
    (void)in.bytes(h.orders, sizeof h.orders);
    (void)in.bytes(h.tempos, sizeof h.tempos);
    (void)in.bytes(h.break_rows, sizeof h.break_rows);
    return in.ok();
}

bool is_plain(const uint8_t* signature) {
    return std::memcmp(signature, "if", 2) == 0;
}
bool is_extended(const uint8_t* signature) {
    return std::memcmp(signature, "JN", 2) == 0;
}

bool s669_test() {
    ByteReader& in = module_reader();
    uint8_t signature[2] = {};
    return in.seek(0) && in.bytes(signature, sizeof signature) &&
           (is_plain(signature) || is_extended(signature));
}

bool s669_init() {
    state = S669State{};
    state.pattern_buffer = allocate_block(PATTERN_BYTES, 1);
    if (state.pattern_buffer == nullptr) return false;
    state.header = allocate_record<S669Header>();
    return state.header != nullptr;
}

// The header holds the break row of 128 patterns; a file claiming more cannot say how
// long the others are, so it is refused.
std::optional<ErrorText> header_problem(const S669Header& h) {
    if (h.pattern_count > TABLE_ENTRIES) return ERROR_LOADING_HEADER;
    return std::nullopt;
}

// Positions that name a pattern the file does not hold are dropped, so the song plays the
// stored ones in order; the order bytes behind the song are kept as stored.
void take_orders(Module& m, const uint8_t (&orders)[TABLE_ENTRIES]) {
    std::memcpy(m.positions, orders, TABLE_ENTRIES);
    m.position_count =
        static_cast<uint16_t>(std::find(orders, orders + TABLE_ENTRIES, ORDER_END) - orders);
    drop_missing_positions(m, {.list_end = TABLE_ENTRIES});
}

bool take_header(Module& m, const S669Header& h) {
    m.initial_speed = 6;
    m.initial_tempo = 125;
    m.format_name = copy_text(is_plain(h.signature) ? "669" : "Extended 669");
    if (m.format_name == nullptr) return fail_with(ERROR_ALLOCATING_STRUCTURE);
    m.channel_count = CHANNELS;
    m.pattern_count = h.pattern_count;
    m.instrument_count = h.sample_count;
    m.track_count = static_cast<uint16_t>(CHANNELS * h.pattern_count);
    take_orders(m, h.orders);
    return true;
}

int32_t as_signed(uint32_t value) {
    return static_cast<int32_t>(value);
}

// The stored loop end 0xFFFFF is the format's "no loop". A loop whose end, cut to the
// length, is not past its start (a start at or beyond the length) cannot be played, so
// such a sample plays without its loop.
void fill_sample(SampleInfo& sample, uint32_t length, uint32_t loop_start, uint32_t loop_end) {
    sample.c2spd = 8363;
    sample.volume = 64;
    sample.length = length;
    sample.loop_start = loop_start;
    sample.loop_end = as_signed(loop_end) < as_signed(length) ? loop_end : length;
    const bool loops = as_signed(loop_start) < as_signed(loop_end) && loop_end != LOOP_END_NONE &&
                       sample.loop_end > sample.loop_start;
    sample.flags = loops ? SAMPLE_LOOP : 0;
}

bool read_sample_record(ByteReader& in, Instrument& instrument) {
    instrument.name = read_trimmed(in, 13);
    const uint32_t length = in.u32le();
    const uint32_t loop_start = in.u32le();
    const uint32_t loop_end = in.u32le();
    fill_sample(instrument.samples[0], length, loop_start, loop_end);
    return in.ok();
}

void put_cell(const uint8_t* cell) {
    const auto note = static_cast<uint8_t>(cell[0] >> 2);
    const auto instrument = static_cast<uint8_t>(((cell[0] & 3) << 4) | (cell[1] >> 4));
    const auto volume = static_cast<uint8_t>(cell[1] & 15);
    if (note < NOTE_VOLUME_ONLY) {
        track_put_instrument(instrument);
        track_put_note(static_cast<uint8_t>(note + NOTE_OFFSET));
    }
    if (note < NOTE_NOTHING || cell[0] == CELL_VOLUME_ONLY) {
        track_put_pt_effect(PT_SET_VOLUME, static_cast<uint8_t>(volume * 4));
    }
}

// A track holds all 64 stored rows, also when the pattern breaks earlier: UNI files written
// from 669 modules have always stored them so, and only the pattern's rows are played.
Track build_track(uint8_t channel) {
    track_reset();
    track_put_pt_effect(PT_SET_SPEED, OPENING_TEMPO);
    track_put_pt_effect(PT_SET_SPEED, OPENING_SPEED);
    for (uint32_t r = 0; r < STORED_ROWS; ++r) {
        put_cell(state.pattern_buffer.get() + (r * CHANNELS + channel) * CELL_BYTES);
        track_end_row();
    }
    return track_finish();
}

// The break row is a byte, but a pattern stores 64 rows: a break past the last stored row
// ends the pattern there.
uint16_t pattern_rows_of(uint8_t break_row) {
    return static_cast<uint16_t>(break_row < STORED_ROWS ? break_row + 1 : STORED_ROWS);
}

bool s669_load_patterns(ByteReader& in, Module& m) {
    if (!alloc_patterns() || !alloc_tracks()) return false;
    // The tracks open every pattern at speed 3; each pattern's own speed is a hint beside them.
    try {
        working_hints().pattern_speeds.assign(state.header->tempos,
                                              state.header->tempos + m.pattern_count);
    } catch (const std::bad_alloc&) {
        return fail_with(ERROR_ALLOCATING_STRUCTURE);
    }
    uint16_t slot = 0;
    for (uint16_t p = 0; p < m.pattern_count; ++p) {
        m.pattern_rows[p] = pattern_rows_of(state.header->break_rows[p]);
        if (!in.bytes(state.pattern_buffer.get(), PATTERN_BYTES))
            return fail_with(ERROR_LOADING_PATTERN);
        for (uint8_t c = 0; c < CHANNELS; ++c) {
            m.tracks[slot] = build_track(c);
            if (m.tracks[slot++].empty()) return false;
        }
    }
    return true;
}

bool s669_load() {
    ByteReader& in = module_reader();
    S669Header& h = *state.header;
    in.clear_failure();
    if (!in.seek(0) || !read_header(in, h)) return fail_with(ERROR_LOADING_HEADER);
    if (const auto problem = header_problem(h)) return fail_with(*problem);
    Module& m = working_module();
    // The sample data follows the patterns, one sample after the other.
    return take_header(m, h) && load_single_sample_instruments(in, m, read_sample_record) &&
           s669_load_patterns(in, m);
}

void s669_cleanup() {
    state = S669State{};
}

}  // namespace

Loader loader_669{nullptr, "669", "669 loader v0.1", s669_init, s669_test, s669_load, s669_cleanup};
