// MultiTracker modules: a 66-byte header, 37-byte sample records, an order list, every
// distinct 64-row channel track stored once, then each pattern as a list of track numbers.
#include "loaders/loader_mtm.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "loaders/loader_support.h"

namespace {

constexpr uint32_t ROWS = 64;
constexpr uint32_t ROW_BYTES = 3;
constexpr uint32_t TRACK_BYTES = ROWS * ROW_BYTES;
constexpr uint32_t SEQUENCE_WORDS = 32;  // track numbers per pattern, one per channel
constexpr uint32_t ORDER_BYTES = 128;
constexpr uint8_t NOTE_OFFSET = 24;
constexpr uint8_t EFFECT_VOLUME_SLIDE = 10;

struct MtmHeader {
    uint8_t signature[3];  // "MTM"
    uint8_t version;       // not read
    uint8_t title[20];
    uint16_t stored_tracks;   // tracks in the file; the empty track 0 is not stored
    uint8_t last_pattern;     // pattern count - 1
    uint8_t last_position;    // song length - 1
    uint16_t comment_length;  // bytes
    uint8_t sample_count;
    uint8_t attributes;      // not read
    uint8_t rows_per_track;  // not read: tracks always hold 64 rows
    uint8_t channel_count;
    uint8_t panning[32];  // 0..15, left to right
};

struct MtmState {
    std::unique_ptr<uint8_t[]> track_buffer;  // one stored track as read
    std::unique_ptr<MtmHeader> header;
};

MtmState state;

bool read_header(ByteReader& in, MtmHeader& h) {
    (void)in.bytes(h.signature, sizeof h.signature);
    h.version = in.u8();
    (void)in.bytes(h.title, sizeof h.title);
    h.stored_tracks = in.u16le();
    h.last_pattern = in.u8();
    h.last_position = in.u8();
    h.comment_length = in.u16le();
    h.sample_count = in.u8();
    h.attributes = in.u8();
    h.rows_per_track = in.u8();
    h.channel_count = in.u8();
    (void)in.bytes(h.panning, sizeof h.panning);
    return in.ok();
}

bool mtm_test() {
    ByteReader& in = module_reader();
    uint8_t signature[3] = {};
    return in.seek(0) && in.bytes(signature, sizeof signature) &&
           std::memcmp(signature, "MTM", sizeof signature) == 0;
}

bool mtm_init() {
    state = MtmState{};
    state.track_buffer = allocate_block(TRACK_BYTES, 1);
    if (state.track_buffer == nullptr) return false;
    state.header = allocate_record<MtmHeader>();
    return state.header != nullptr;
}

// A pattern names one stored track per channel out of 32 words, and the record pans at
// most 32 channels: more channels than that cannot be read and are refused.
std::optional<ErrorText> header_problem(const MtmHeader& h) {
    if (h.channel_count > SEQUENCE_WORDS) return ERROR_LOADING_HEADER;
    return std::nullopt;
}

bool take_header(Module& m, const MtmHeader& h) {
    m.initial_speed = 6;
    m.initial_tempo = 125;
    m.format_name = copy_text("MTM");
    if (m.format_name == nullptr) return fail_with(ERROR_ALLOCATING_STRUCTURE);
    m.channel_count = h.channel_count;
    m.track_count = static_cast<uint16_t>(h.stored_tracks + 1);
    m.song_name = trimmed_copy(h.title, sizeof h.title);
    m.position_count = static_cast<uint16_t>(h.last_position + 1);
    m.pattern_count = static_cast<uint16_t>(h.last_pattern + 1);
    for (int i = 0; i < MAX_CHANNELS; ++i) {
        m.channel_panning[i] = static_cast<uint8_t>(h.panning[i] * 16);
    }
    m.instrument_count = h.sample_count;
    return true;
}

// The finetune is a Protracker nibble; the high bits of the byte carry nothing, and
// masking them keeps the index inside the 16-entry rate table.
uint16_t finetune_rate(uint8_t finetune) {
    return FINETUNE_RATES[finetune & 15];
}

uint16_t sample_flags(uint32_t loop_start, uint32_t loop_end, uint8_t attributes) {
    uint16_t flags = 0;
    if (loop_end - loop_start > 2) flags |= SAMPLE_LOOP;  // unsigned: an end below the start loops
    if ((attributes & 1) != 0) flags |= SAMPLE_16BIT;
    return flags;
}

bool read_sample_record(ByteReader& in, Instrument& instrument) {
    instrument.name = read_trimmed(in, 22);
    SampleInfo& sample = instrument.samples[0];
    sample.length = in.u32le();
    sample.loop_start = in.u32le();
    sample.loop_end = in.u32le();
    sample.c2spd = finetune_rate(in.u8());
    sample.volume = in.u8();
    sample.flags = sample_flags(sample.loop_start, sample.loop_end, in.u8());
    if ((sample.flags & SAMPLE_16BIT) != 0) {
        sample.length >>= 1;
        sample.loop_start >>= 1;
        sample.loop_end >>= 1;
    }
    return in.ok();
}

// Song positions past the 128 stored orders play pattern 0. Positions that name a pattern
// the file does not hold are dropped, so the song plays the stored ones in order; the
// stored orders behind the song are kept as they are.
void take_orders(Module& m, const uint8_t (&orders)[ORDER_BYTES]) {
    std::memcpy(m.positions, orders, ORDER_BYTES);
    drop_missing_positions(m, {.list_end = ORDER_BYTES});
}

Track mtm_convert_track() {
    const uint8_t* row = state.track_buffer.get();
    track_reset();
    for (uint32_t r = 0; r < ROWS; ++r, row += ROW_BYTES) {
        const auto instrument = static_cast<uint8_t>(((row[0] & 3) << 4) | (row[1] >> 4));
        const auto note = static_cast<uint8_t>(row[0] >> 2);
        const auto effect = static_cast<uint8_t>(row[1] & 15);
        auto argument = row[2];
        if (instrument != 0) track_put_instrument(static_cast<uint8_t>(instrument - 1));
        if (note != 0) track_put_note(static_cast<uint8_t>(note + NOTE_OFFSET));
        // A volume slide cannot go both ways; the upward half wins.
        if (effect == EFFECT_VOLUME_SLIDE && (argument & 0xF0) != 0) argument &= 0xF0;
        track_put_pt_effect(effect, argument);
        track_end_row();
    }
    return track_finish();
}

bool load_tracks(ByteReader& in, Module& m) {
    m.tracks[0] = mtm_convert_track();  // the buffer is still all zero: the empty track
    if (m.tracks[0].empty()) return false;
    for (uint16_t i = 1; i < m.track_count; ++i) {
        if (!in.bytes(state.track_buffer.get(), TRACK_BYTES)) return fail_with(ERROR_LOADING_TRACK);
        m.tracks[i] = mtm_convert_track();
        if (m.tracks[i].empty()) return false;
    }
    return true;
}

// A track number past the stored tracks names nothing the file holds; that channel plays
// the empty track 0 instead.
bool load_pattern_sequences(ByteReader& in, Module& m) {
    for (uint16_t p = 0; p < m.pattern_count; ++p) {
        uint16_t sequence[SEQUENCE_WORDS];
        for (uint16_t& track : sequence) track = in.u16le();
        if (!in.ok()) return fail_with(ERROR_LOADING_PATTERN);
        for (uint8_t c = 0; c < m.channel_count; ++c) {
            const uint16_t track = sequence[c];
            m.patterns[p * m.channel_count + c] = track < m.track_count ? track : 0;
        }
    }
    return true;
}

bool mtm_load() {
    ByteReader& in = module_reader();
    MtmHeader& h = *state.header;
    in.clear_failure();
    if (!in.seek(0) || !read_header(in, h)) return fail_with(ERROR_LOADING_HEADER);
    if (const auto problem = header_problem(h)) return fail_with(*problem);
    Module& m = working_module();
    if (!take_header(m, h) || !load_single_sample_instruments(in, m, read_sample_record))
        return false;
    uint8_t orders[ORDER_BYTES];
    if (!in.bytes(orders, sizeof orders)) return fail_with(ERROR_LOADING_HEADER);
    take_orders(m, orders);
    if (!alloc_tracks() || !alloc_patterns()) return false;
    if (!load_tracks(in, m) || !load_pattern_sequences(in, m)) return false;
    // The sample data follows the comment, one sample after the other.
    return read_comment(h.comment_length);
}

void mtm_cleanup() {
    state = MtmState{};
}

}  // namespace

Loader loader_mtm{nullptr, "MTM", "MTM loader v0.1", mtm_init, mtm_test, mtm_load, mtm_cleanup};
