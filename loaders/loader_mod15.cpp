// 15-instrument MOD: a 600-byte header (song name, 15 sample headers, order table) without
// a signature, then 4-channel patterns and the 8-bit signed samples back to back.
#include "loaders/loader_mod15.h"

#include <cstring>

#include "loaders/loader_mod_patterns.h"

namespace {

constexpr uint32_t HEADER_SIZE = 600;
constexpr uint32_t SONG_NAME_SIZE = 20;
constexpr uint32_t SAMPLE_HEADERS_AT = 20;
constexpr uint32_t SAMPLE_COUNT = 15;
constexpr uint32_t SONG_LENGTH_AT = 470;  // number of used order entries
constexpr uint32_t RESTART_AT = 471;      // the tempo byte; at most 127 in real files
constexpr uint32_t ORDERS_AT = 472;       // 128 pattern numbers
constexpr uint32_t ORDER_COUNT = 128;
constexpr uint8_t CHANNELS = 4;
constexpr uint8_t MAX_VOLUME = 64;
constexpr uint8_t MAX_RESTART = 127;

std::unique_ptr<uint8_t[]> header;
std::unique_ptr<uint8_t[]> pattern_buffer;

const uint8_t* sample_header_bytes(const uint8_t* bytes, uint32_t sample) {
    return bytes + SAMPLE_HEADERS_AT + sample * MOD_SAMPLE_HEADER_SIZE;
}

// With no signature, only values that such files never hold can rule a file out.
bool looks_like_mod15(const uint8_t* bytes) {
    for (uint32_t i = 0; i < SAMPLE_COUNT; ++i) {
        const ModSampleHeader sample = mod_parse_sample_header(sample_header_bytes(bytes, i));
        if (sample.finetune != 0 || sample.volume > MAX_VOLUME) return false;
    }
    return bytes[RESTART_AT] <= MAX_RESTART;
}

bool mod15_test() {
    ByteReader& reader = module_reader();
    uint8_t bytes[HEADER_SIZE] = {};
    if (!reader.seek(0) || !reader.bytes(bytes, HEADER_SIZE)) {
        reader.clear_failure();
        return false;
    }
    return looks_like_mod15(bytes);
}

bool mod15_init() {
    pattern_buffer.reset();
    header = allocate_block(HEADER_SIZE, 1);
    return header != nullptr;
}

void set_song_fields(Module& m) {
    m.initial_speed = 6;
    m.initial_tempo = 125;
    m.channel_count = CHANNELS;
    m.format_name = copy_text("15-instrument");
    m.song_name = trimmed_copy(header.get(), SONG_NAME_SIZE);
    m.position_count = header[SONG_LENGTH_AT];
    std::memcpy(m.positions, header.get() + ORDERS_AT, ORDER_COUNT);
    m.pattern_count = mod_pattern_count(header.get() + ORDERS_AT);
    m.track_count = static_cast<uint16_t>(CHANNELS * m.pattern_count);
    m.instrument_count = SAMPLE_COUNT;
    // Ultimate Soundtracker kept its tempo here; the record has no room for it.
    working_hints().ust_tempo = header[RESTART_AT];
}

// Unlike the 31-instrument layout, the repeat start here counts bytes.
bool load_instruments(Module& m) {
    if (!alloc_instruments()) return false;
    for (uint32_t i = 0; i < SAMPLE_COUNT; ++i) {
        const ModSampleHeader sample =
            mod_parse_sample_header(sample_header_bytes(header.get(), i));
        if (!mod_fill_instrument(m.instruments[i], sample, sample.repeat_start)) return false;
    }
    return true;
}

bool mod15_load() {
    ByteReader& reader = module_reader();
    if (!reader.seek(0) || !reader.bytes(header.get(), HEADER_SIZE))
        return fail_with(ERROR_LOADING_HEADER);
    Module& m = working_module();
    set_song_fields(m);
    return load_instruments(m) && mod_load_patterns(pattern_buffer);
}

void mod15_cleanup() {
    header.reset();
    pattern_buffer.reset();
}

}  // namespace

Loader loader_mod15 = {
    nullptr,    "15-instrument module", "MOD-15 loader v0.1", mod15_init, mod15_test,
    mod15_load, mod15_cleanup};
