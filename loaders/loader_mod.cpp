// Protracker MOD: a 1084-byte header (song name, 31 sample headers, order table, signature),
// then 64-row patterns of 4-byte cells and the 8-bit signed samples back to back.
#include "loaders/loader_mod.h"

#include <cstring>
#include <optional>

#include "loaders/loader_mod_patterns.h"

namespace {

constexpr uint32_t HEADER_SIZE = 1084;
constexpr uint32_t SONG_NAME_SIZE = 20;
constexpr uint32_t SAMPLE_HEADERS_AT = 20;
constexpr uint32_t SAMPLE_COUNT = 31;
constexpr uint32_t SONG_LENGTH_AT = 950;  // number of used order entries
constexpr uint32_t ORDERS_AT = 952;       // 128 pattern numbers
constexpr uint32_t ORDER_COUNT = 128;
constexpr uint32_t SIGNATURE_AT = 1080;
constexpr uint32_t SIGNATURE_SIZE = 4;

struct ModSignature {
    char text[SIGNATURE_SIZE + 1];
    uint8_t channels;
    const char* format_name;
};

// Tried in this order; the first match wins.
constexpr ModSignature MOD_SIGNATURES[] = {
    {"M.K.", 4, "Protracker"},   {"M!K!", 4, "Protracker"},  {"FLT4", 4, "Startracker"},
    {"4CHN", 4, "Fasttracker"},  {"6CHN", 6, "Fasttracker"}, {"8CHN", 8, "Fasttracker"},
    {"CD81", 8, "Oktalyzer"},    {"OKTA", 8, "Oktalyzer"},   {"16CN", 16, "TakeTracker"},
    {"32CN", 32, "TakeTracker"},
};

std::unique_ptr<uint8_t[]> header;
std::unique_ptr<uint8_t[]> pattern_buffer;

const ModSignature* find_signature(const uint8_t* bytes) {
    for (const ModSignature& signature : MOD_SIGNATURES) {
        if (std::memcmp(bytes, signature.text, SIGNATURE_SIZE) == 0) return &signature;
    }
    return nullptr;
}

bool mod_test() {
    ByteReader& reader = module_reader();
    uint8_t signature[SIGNATURE_SIZE] = {};
    if (!reader.seek(SIGNATURE_AT) || !reader.bytes(signature, SIGNATURE_SIZE)) {
        reader.clear_failure();
        return false;
    }
    return find_signature(signature) != nullptr;
}

bool mod_init() {
    pattern_buffer.reset();
    header = allocate_block(HEADER_SIZE, 1);
    return header != nullptr;
}

// The signature is checked again at load time: the only way the header can be refused.
std::optional<const char*> mod_check_header(const uint8_t* bytes) {
    if (find_signature(bytes + SIGNATURE_AT) == nullptr) return ERROR_TEXTS[ERROR_UNKNOWN_FORMAT];
    return std::nullopt;
}

void set_song_fields(Module& m, const ModSignature& signature) {
    m.initial_speed = 6;
    m.initial_tempo = 125;
    m.channel_count = signature.channels;
    m.format_name = copy_text(signature.format_name);
    m.song_name = trimmed_copy(header.get(), SONG_NAME_SIZE);
    m.position_count = header[SONG_LENGTH_AT];
    std::memcpy(m.positions, header.get() + ORDERS_AT, ORDER_COUNT);
    m.pattern_count = mod_pattern_count(header.get() + ORDERS_AT);
    m.track_count = static_cast<uint16_t>(m.channel_count * m.pattern_count);
    m.instrument_count = SAMPLE_COUNT;
}

bool load_instruments(Module& m) {
    if (!alloc_instruments()) return false;
    for (uint32_t i = 0; i < SAMPLE_COUNT; ++i) {
        const ModSampleHeader sample =
            mod_parse_sample_header(header.get() + SAMPLE_HEADERS_AT + i * MOD_SAMPLE_HEADER_SIZE);
        if (!mod_fill_instrument(m.instruments[i], sample, sample.repeat_start * 2u)) return false;
    }
    return true;
}

bool mod_load() {
    ByteReader& reader = module_reader();
    if (!reader.seek(0) || !reader.bytes(header.get(), HEADER_SIZE))
        return fail_with(ERROR_LOADING_HEADER);
    if (const auto refusal = mod_check_header(header.get())) {
        last_error = *refusal;
        return false;
    }
    Module& m = working_module();
    set_song_fields(m, *find_signature(header.get() + SIGNATURE_AT));
    // The file now stands at the first pattern; the samples follow the last one.
    return load_instruments(m) && mod_load_patterns(pattern_buffer);
}

void mod_cleanup() {
    header.reset();
    pattern_buffer.reset();
}

}  // namespace

Loader loader_mod = {nullptr,  "Standard module", "MOD loader v0.11", mod_init,
                     mod_test, mod_load,          mod_cleanup};
