// Ultra Tracker: a header with a version digit, sample records, an order list, then one
// run-length coded event stream per channel and pattern, all patterns of a channel in a row.
#include "loaders/loader_ult.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "loaders/loader_support.h"

namespace {

constexpr char SIGNATURE[] = "MAS_UTrack_V00";
constexpr uint32_t SIGNATURE_LENGTH = 14;
constexpr uint32_t HEADER_SIZE = 48;
constexpr uint32_t TITLE_WIDTH = 32;
constexpr uint32_t COMMENT_LINE_WIDTH = 32;
constexpr uint32_t SAMPLE_RECORD_SIZE = 64;
constexpr uint32_t VERSION_4_RECORD_EXTRA = 2;  // bytes 64..65 of a version "4" record
constexpr uint32_t SAMPLE_NAME_WIDTH = 32;
constexpr uint32_t ORDER_BYTES = 256;
constexpr uint8_t ORDER_END = 255;
constexpr uint8_t REPEAT_MARK = 252;
constexpr uint32_t EVENT_SIZE = 5;
constexpr uint32_t PATTERN_ROWS = 64;
constexpr uint8_t EFFECT_PANNING = 11;
constexpr uint8_t EFFECT_VOLUME = 12;

struct UltHeader {
    char version;  // '1'..'4'
    uint8_t title[TITLE_WIDTH];
    uint8_t comment_lines;  // lines of 32 bytes
};

struct UltSampleRecord {
    const uint8_t* name;
    uint32_t loop_start;
    uint32_t loop_end;
    uint32_t data_start;  // the data range's ends give the length
    uint32_t data_end;
    uint8_t volume;  // 0..255
    uint8_t flags;   // bit 2: 16-bit, bit 3: looped
    uint16_t rate;   // version "4" only: Hz of middle C
};

struct UltEvent {
    uint8_t note;        // 0 = none
    uint8_t instrument;  // 0 = none
    uint8_t effects;     // high nibble: effect 1, low nibble: effect 2
    uint8_t argument2;
    uint8_t argument1;
};

constexpr const char* FORMAT_TEXTS[] = {"Ultra Tracker V1.3", "Ultra Tracker V1.4",
                                        "Ultra Tracker V1.5", "Ultra Tracker V1.6"};

UltHeader parse_header(const uint8_t* raw) {
    UltHeader header{static_cast<char>(raw[14]), {}, raw[47]};
    std::memcpy(header.title, raw + 15, TITLE_WIDTH);
    return header;
}

UltSampleRecord parse_sample_record(const uint8_t* raw) {
    return UltSampleRecord{raw,
                           stored_le32(raw + 44),
                           stored_le32(raw + 48),
                           stored_le32(raw + 52),
                           stored_le32(raw + 56),
                           raw[60],
                           raw[61],
                           stored_le16(raw + 62)};
}

// The format text of a supported version digit, or null.
const char* format_text(char version) {
    if (version < '1' || version > '4') return nullptr;
    return FORMAT_TEXTS[version - '1'];
}

bool has_panning_table(char version) {
    return version >= '3';
}

SampleInfo sample_from_record(const UltSampleRecord& record, char version) {
    SampleInfo sample = default_sample();
    sample.c2spd = version == '4' ? record.rate : 8363;
    sample.length = record.data_end - record.data_start;
    sample.loop_start = record.loop_start;
    sample.loop_end = record.loop_end;
    sample.volume = static_cast<uint8_t>(record.volume >> 2);
    sample.flags = SAMPLE_SIGNED;
    if ((record.flags & 8) != 0) sample.flags |= SAMPLE_LOOP;
    if ((record.flags & 4) != 0) {
        // The loop points of 16-bit samples count bytes, the data range counts samples.
        sample.flags |= SAMPLE_16BIT;
        sample.loop_start >>= 1;
        sample.loop_end >>= 1;
    }
    return sample;
}

bool read_sample_record(ByteReader& reader, Instrument& instrument, char version) {
    uint8_t raw[SAMPLE_RECORD_SIZE];
    if (!reader.bytes(raw, SAMPLE_RECORD_SIZE)) return false;
    if (version == '4') (void)reader.skip(VERSION_4_RECORD_EXTRA);
    const UltSampleRecord record = parse_sample_record(raw);
    instrument.name = trimmed_copy(record.name, SAMPLE_NAME_WIDTH);
    instrument.samples[0] = sample_from_record(record, version);
    return true;
}

bool read_samples(ByteReader& reader, Module& m, char version) {
    return load_single_sample_instruments(reader, m, [version](ByteReader& in, Instrument& i) {
        return read_sample_record(in, i, version);
    });
}

void read_orders(Module& m) {
    (void)module_reader().bytes(m.positions, ORDER_BYTES);
    const uint8_t* end = std::find(m.positions, m.positions + ORDER_BYTES, ORDER_END);
    m.position_count = static_cast<uint16_t>(end - m.positions);
}

// The file stores tracks channel by channel; the record looks them up pattern by pattern.
void number_tracks_channel_major(Module& m) {
    uint16_t track = 0;
    for (uint32_t c = 0; c < m.channel_count; ++c) {
        for (uint32_t p = 0; p < m.pattern_count; ++p)
            m.patterns[p * m.channel_count + c] = track++;
    }
}

void read_panning(Module& m) {
    for (uint32_t c = 0; c < m.channel_count; ++c) {
        m.channel_panning[c] = static_cast<uint8_t>(module_reader().u8() * 16);
    }
}

// Reads one plain or repeated event; the result is the rows it stands for, 0 on failure.
[[nodiscard]] uint8_t ult_read_event(UltEvent& event) {
    ByteReader& reader = module_reader();
    uint8_t first = 0;
    if (!reader.bytes(&first, 1)) return 0;
    uint8_t repeats = 1;
    uint8_t bytes[EVENT_SIZE] = {first};
    if (first == REPEAT_MARK) {
        if (!reader.bytes(&repeats, 1) || !reader.bytes(bytes, EVENT_SIZE)) return 0;
    } else if (!reader.bytes(bytes + 1, EVENT_SIZE - 1)) {
        return 0;
    }
    event = UltEvent{bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]};
    return repeats;
}

void put_effect(uint8_t effect, uint8_t argument) {
    switch (effect) {
        case EFFECT_PANNING:
            track_put_pt_effect(8, static_cast<uint8_t>(argument * 15));
            break;
        case EFFECT_VOLUME:
            track_put_pt_effect(PT_SET_VOLUME, static_cast<uint8_t>(argument >> 2));
            break;
        default:
            track_put_pt_effect(effect, argument);
    }
}

void put_row(const UltEvent& event) {
    if (event.instrument != 0) track_put_instrument(static_cast<uint8_t>(event.instrument - 1));
    if (event.note != 0) track_put_note(static_cast<uint8_t>(event.note + 23));
    put_effect(static_cast<uint8_t>(event.effects >> 4), event.argument1);
    put_effect(static_cast<uint8_t>(event.effects & 15), event.argument2);
    track_end_row();
}

// A repeat that runs past the last row is read whole, so the next track starts where the
// file has it, but only the pattern's 64 rows are written: rows beyond would never play
// and would make the track longer than its pattern.
[[nodiscard]] bool read_track(Track& track) {
    track_reset();
    uint32_t row = 0;
    while (row < PATTERN_ROWS) {
        UltEvent event{};
        const uint8_t repeats = ult_read_event(event);
        if (repeats == 0) return fail_with(ERROR_LOADING_TRACK);
        const uint32_t written = std::min<uint32_t>(repeats, PATTERN_ROWS - row);
        for (uint32_t i = 0; i < written; ++i) put_row(event);
        row += repeats;
    }
    track = track_finish();
    return !track.empty();
}

[[nodiscard]] bool read_tracks(Module& m) {
    for (Track& track : m.tracks) {
        if (!read_track(track)) return false;
    }
    return true;
}

// The comment-line count is taken as unsigned: 128..255 lines are simply long comments.
[[nodiscard]] bool read_header_and_comment(UltHeader& header) {
    Module& m = working_module();
    ByteReader& reader = module_reader();
    uint8_t raw[HEADER_SIZE];
    if (!reader.seek(0) || !reader.bytes(raw, HEADER_SIZE)) return fail_with(ERROR_LOADING_HEADER);
    header = parse_header(raw);
    const char* format = format_text(header.version);
    if (format == nullptr) {
        std::fputs("This version is not yet supported\n", stdout);
        return false;
    }
    m.format_name = copy_text(format);
    m.initial_speed = 6;
    m.initial_tempo = 125;
    return read_comment(static_cast<uint16_t>(header.comment_lines * COMMENT_LINE_WIDTH));
}

bool ult_test() {
    ByteReader& reader = module_reader();
    uint8_t id[SIGNATURE_LENGTH + 1];
    return reader.seek(0) && reader.bytes(id, sizeof id) &&
           std::memcmp(id, SIGNATURE, SIGNATURE_LENGTH) == 0;
}

bool ult_init() {
    return true;
}

bool ult_load() {
    Module& m = working_module();
    ByteReader& reader = module_reader();
    UltHeader header{};
    if (!read_header_and_comment(header)) return false;
    uint8_t sample_count = 0;
    if (!reader.bytes(&sample_count, 1)) return fail_with(ERROR_LOADING_HEADER);
    m.song_name = trimmed_copy(header.title, TITLE_WIDTH);
    m.instrument_count = sample_count;
    if (!read_samples(reader, m, header.version)) return false;
    read_orders(m);

    m.channel_count = static_cast<uint8_t>(reader.u8() + 1);
    m.pattern_count = static_cast<uint16_t>(reader.u8() + 1);
    // The channel table holds 32 channels, as many as the tracker has.
    if (m.channel_count > MAX_CHANNELS) return fail_with(ERROR_LOADING_HEADER);
    m.track_count = static_cast<uint16_t>(m.channel_count * m.pattern_count);
    if (!alloc_tracks() || !alloc_patterns()) return false;
    number_tracks_channel_major(m);
    if (has_panning_table(header.version)) read_panning(m);
    drop_missing_positions(m);
    return read_tracks(m);
}

void ult_cleanup() {}

}  // namespace

Loader loader_ult{nullptr, "ULT", "ULT loader v0.1", ult_init, ult_test, ult_load, ult_cleanup};
