// Fast Tracker 2 extended modules: a module header, packed patterns of any row count, then
// instruments of up to 255 delta-encoded samples; every header states its own size.
#include "loaders/loader_xm.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "modlib/block_reader.h"
#include "modlib/padded_block.h"
#include "modlib/track_memo.h"

namespace {

constexpr char SIGNATURE[] = "Extended Module: ";
constexpr uint32_t SIGNATURE_LENGTH = sizeof SIGNATURE - 1;
constexpr uint32_t HEADER_SIZE_OFFSET = 60;  // the header size counts from here
constexpr uint32_t ORDER_BYTES = 256;
constexpr uint8_t MAX_XM_CHANNELS = MAX_CHANNELS;
constexpr uint16_t MAX_SAMPLES = 255;  // sample_count is 8 bits wide
// A row writes at most note, instrument, volume and a key-off note: 8 bytes and a header.
// The track writer's buffer is 16 bits wide, so a pattern must stay well below 7000 rows;
// no tracker writes more than 1024.
constexpr uint16_t MAX_ROWS = 4096;
constexpr uint32_t MAX_ROW_BYTES = 9;
static_assert(MAX_ROWS * MAX_ROW_BYTES + 2 < UINT16_MAX - 256);
static_assert(MAX_ROW_BYTES - 1 <= RowWriter::MAX_BYTES);
constexpr uint16_t LINEAR_FREQUENCIES = 1;
constexpr uint8_t LOOP_KIND = 3;
constexpr uint8_t PING_PONG = 2;
constexpr uint8_t SIXTEEN_BIT = 16;
constexpr uint8_t PACKED_CELL = 0x80;

struct XmHeader {
    uint8_t module_name[20];
    uint8_t tracker_name[20];
    uint32_t header_size;    // bytes from offset 60; the first pattern follows
    uint16_t song_length;    // used order entries
    uint16_t restart;        // position a looping song starts again from
    uint16_t channel_count;  // the low byte is used
    uint16_t pattern_count;  // patterns stored in the file
    uint16_t instrument_count;
    uint16_t flags;          // bit 0: linear frequency table
    uint16_t default_speed;  // ticks per row; the low byte is used
    uint16_t default_tempo;  // beats per minute; the low byte is used
    uint8_t orders[ORDER_BYTES];
};

// A note or instrument of 0 is none.
struct XmCell {
    uint8_t note;  // 1..96, 97 key off
    uint8_t instrument;
    uint8_t volume;  // volume column
    uint8_t effect;  // 0..35 for 0..9, A..Z
    uint8_t parameter;
};
static_assert(sizeof(XmCell) == 5, "a channel's cells are compared as bytes");

struct XmState {
    std::unique_ptr<XmHeader> header;
    // The cells of one pattern, channel by channel, and its packed bytes; both kept from
    // pattern to pattern.
    std::unique_ptr<XmCell[]> cells;
    uint32_t cell_capacity = 0;
    PaddedBlock packed;
    TrackMemo converted;  // the channels converted so far, by their cells
};

XmState state;

bool read_header(ByteReader& in, XmHeader& h) {
    BlockReader head(in, 0, HEADER_SIZE_OFFSET + 4);
    head.skip(SIGNATURE_LENGTH);
    head.bytes(h.module_name, sizeof h.module_name);
    head.skip(1);
    head.bytes(h.tracker_name, sizeof h.tracker_name);
    head.skip(2);  // version
    h.header_size = head.u32le();
    head.set_length(uint64_t{HEADER_SIZE_OFFSET} + h.header_size);
    h.song_length = head.u16le();
    h.restart = head.u16le();
    h.channel_count = head.u16le();
    h.pattern_count = head.u16le();
    h.instrument_count = head.u16le();
    h.flags = head.u16le();
    h.default_speed = head.u16le();
    h.default_tempo = head.u16le();
    head.bytes(h.orders, sizeof h.orders);
    return in.ok();
}

bool xm_test() {
    ByteReader& in = module_reader();
    uint8_t signature[SIGNATURE_LENGTH] = {};
    return in.seek(0) && in.bytes(signature, sizeof signature) &&
           std::memcmp(signature, SIGNATURE, sizeof signature) == 0;
}

bool xm_init() {
    state = XmState{};
    state.header = allocate_record<XmHeader>();
    return state.header != nullptr;
}

// The orders decide how many patterns are played (1 + the highest order entry); the header
// says how many the file stores. Tracks are kept for the larger of the two: a stored
// pattern no order plays keeps its tracks, which nothing names, and a played pattern the
// file lacks gets empty 64-row tracks, as the tracker plays it. A file storing no pattern
// at all leaves an empty track table, which is refused.
uint32_t played_patterns(const Module& m) {
    uint32_t played = 1;
    for (uint32_t i = 0; i < m.position_count; ++i) played = std::max(played, m.positions[i] + 1u);
    return played;
}

// A song longer than the 256 positions is cut to them, and of more than 32 channels the
// first 32 are kept (the rest of each row is read and dropped).
bool fill_module_head(const XmHeader& h, Module& m) {
    m.initial_speed = static_cast<uint8_t>(h.default_speed);
    m.initial_tempo = static_cast<uint8_t>(h.default_tempo);
    m.format_name = trimmed_copy(h.tracker_name, sizeof h.tracker_name);
    m.song_name = trimmed_copy(h.module_name, sizeof h.module_name);
    m.channel_count = std::min(static_cast<uint8_t>(h.channel_count), MAX_XM_CHANNELS);
    m.position_count = std::min<uint16_t>(h.song_length, MAX_POSITIONS);
    m.instrument_count = h.instrument_count;
    m.module_flags = MODULE_XM;
    if ((h.flags & LINEAR_FREQUENCIES) != 0) m.module_flags |= MODULE_LINEAR;
    std::memcpy(m.positions, h.orders, sizeof m.positions);
    m.pattern_count = static_cast<uint16_t>(played_patterns(m));
    const uint32_t kept =
        h.pattern_count == 0 ? 0 : std::max<uint32_t>(m.pattern_count, h.pattern_count);
    const uint32_t tracks = kept * m.channel_count;
    if (tracks > UINT16_MAX) return fail_with(ERROR_ALLOCATING_STRUCTURE);
    m.track_count = static_cast<uint16_t>(tracks);
    return true;
}

// A pattern's packed cells, followed by zeros. Past the end every byte reads as 0: a cell that
// runs over reads the zeros, and the cursor is then brought back to the end.
struct PackedCells {
    const uint8_t* at;
    const uint8_t* end;

    uint8_t u8() { return *at++; }
};

// Reads one cell into `cell`; the fields a packed cell leaves out are 0. The result is 0
// exactly when every field is.
uint8_t xm_read_cell(PackedCells& data, XmCell& cell) {
    const uint8_t first = data.u8();
    if ((first & PACKED_CELL) == 0) {
        cell.note = first;
        cell.instrument = data.u8();
        cell.volume = data.u8();
        cell.effect = data.u8();
        cell.parameter = data.u8();
    } else {
        cell.note = (first & 1) != 0 ? data.u8() : 0;
        cell.instrument = (first & 2) != 0 ? data.u8() : 0;
        cell.volume = (first & 4) != 0 ? data.u8() : 0;
        cell.effect = (first & 8) != 0 ? data.u8() : 0;
        cell.parameter = (first & 16) != 0 ? data.u8() : 0;
    }
    data.at = std::min(data.at, data.end);
    return cell.note | cell.instrument | cell.volume | cell.effect | cell.parameter;
}

// A cell of zeros writes no operation.
bool writes_nothing(const XmCell& cell) {
    return (cell.note | cell.instrument | cell.volume | cell.effect | cell.parameter) == 0;
}

// How a volume-column byte x·16 + y becomes a track operation.
enum class VolumeOutput : uint8_t {
    nothing,
    volume,     // Protracker C with the byte - 0x10, for 0x10..0x50
    pt_effect,  // the Protracker effect `code` with `base` + the argument
    opcode,     // the opcode `code` with the argument; nothing when y is 0
};

struct VolumeForm {
    VolumeOutput output;
    uint8_t code;
    uint8_t base;
    bool high;  // the argument is y × 16 rather than y
};

// Indexed by the high nibble x.
constexpr VolumeForm VOLUME_COLUMN[16] = {
    {VolumeOutput::nothing, 0, 0, false},
    {VolumeOutput::volume, 0, 0, false},
    {VolumeOutput::volume, 0, 0, false},
    {VolumeOutput::volume, 0, 0, false},
    {VolumeOutput::volume, 0, 0, false},
    {VolumeOutput::volume, 0, 0, false},
    {VolumeOutput::opcode, OP_XM_VOLUME_SLIDE, 0, false},   // slide down
    {VolumeOutput::opcode, OP_XM_VOLUME_SLIDE, 0, true},    // slide up
    {VolumeOutput::pt_effect, PT_EXTENDED, 0xB0, false},    // fine slide down
    {VolumeOutput::pt_effect, PT_EXTENDED, 0xA0, false},    // fine slide up
    {VolumeOutput::pt_effect, PT_VIBRATO, 0, true},         // vibrato speed
    {VolumeOutput::pt_effect, PT_VIBRATO, 0, false},        // vibrato depth
    {VolumeOutput::pt_effect, PT_PANNING, 0, true},         // set panning
    {VolumeOutput::opcode, OP_XM_PANNING_SLIDE, 0, false},  // panning slide left
    {VolumeOutput::opcode, OP_XM_PANNING_SLIDE, 0, true},   // panning slide right
    {VolumeOutput::pt_effect, PT_PORTAMENTO, 0, true},      // tone portamento
};
constexpr uint8_t VOLUME_FIRST = 0x10;
constexpr uint8_t VOLUME_LAST = 0x50;

void put_volume_column(uint8_t v, RowWriter& row) {
    const VolumeForm form = VOLUME_COLUMN[v >> 4];
    const uint8_t y = v & 15;
    const auto argument = static_cast<uint8_t>(form.high ? y << 4 : y);
    switch (form.output) {
        case VolumeOutput::nothing:
            break;
        case VolumeOutput::volume:
            if (v <= VOLUME_LAST)
                row.put_pt_effect(PT_SET_VOLUME, static_cast<uint8_t>(v - VOLUME_FIRST));
            break;
        case VolumeOutput::pt_effect:
            row.put_pt_effect(form.code, static_cast<uint8_t>(form.base + argument));
            break;
        case VolumeOutput::opcode:
            if (y != 0) row.put_opcode(form.code, argument);
            break;
    }
}

// How an effect number becomes a track operation; the parameter passes unchanged.
enum class EffectOutput : uint8_t {
    dropped,
    pt_effect,  // the Protracker effect `code`
    opcode,     // the opcode `code`
    key_off,    // a key-off note; the parameter is not used
};

struct EffectForm {
    EffectOutput output;
    uint8_t code;
};

// Indexed by effect number: 0..9, then 10..35 for A..Z.
constexpr EffectForm EFFECTS[] = {
    {EffectOutput::pt_effect, 0x0},
    {EffectOutput::pt_effect, 0x1},
    {EffectOutput::pt_effect, 0x2},
    {EffectOutput::pt_effect, 0x3},
    {EffectOutput::pt_effect, 0x4},
    {EffectOutput::pt_effect, 0x5},
    {EffectOutput::pt_effect, 0x6},
    {EffectOutput::pt_effect, 0x7},
    {EffectOutput::pt_effect, 0x8},
    {EffectOutput::pt_effect, 0x9},
    {EffectOutput::opcode, OP_XM_VOLUME_SLIDE},  // A
    {EffectOutput::pt_effect, 0xB},
    {EffectOutput::pt_effect, PT_SET_VOLUME},
    {EffectOutput::pt_effect, 0xD},
    {EffectOutput::pt_effect, 0xE},
    {EffectOutput::pt_effect, 0xF},  // B..F
    {EffectOutput::dropped, 0},      // G global volume
    {EffectOutput::dropped, 0},      // H global volume slide
    {EffectOutput::dropped, 0},
    {EffectOutput::dropped, 0},  // I, J
    {EffectOutput::key_off, 0},  // K
    {EffectOutput::dropped, 0},  // L envelope position
    {EffectOutput::dropped, 0},
    {EffectOutput::dropped, 0},
    {EffectOutput::dropped, 0},                   // M, N, O
    {EffectOutput::opcode, OP_XM_PANNING_SLIDE},  // P
    {EffectOutput::dropped, 0},                   // Q
    {EffectOutput::opcode, OP_S3M_RETRIG},        // R multi retrigger
    {EffectOutput::dropped, 0},                   // S
    {EffectOutput::pt_effect, 0x6},               // T tremor
    {EffectOutput::dropped, 0},
    {EffectOutput::dropped, 0},
    {EffectOutput::dropped, 0},  // U, V, W
    {EffectOutput::dropped, 0},  // X extra fine portamento
};
constexpr uint8_t EFFECT_COUNT = sizeof EFFECTS / sizeof EFFECTS[0];
static_assert(EFFECT_COUNT == 34);

void put_effect(uint8_t effect, uint8_t parameter, RowWriter& row) {
    if (effect >= EFFECT_COUNT) return;
    const EffectForm form = EFFECTS[effect];
    switch (form.output) {
        case EffectOutput::dropped:
            break;
        case EffectOutput::pt_effect:
            row.put_pt_effect(form.code, parameter);
            break;
        case EffectOutput::opcode:
            row.put_opcode(form.code, parameter);
            break;
        case EffectOutput::key_off:
            row.put_note(TRACK_KEY_OFF);
            break;
    }
}

Track xm_convert_track(const XmCell* cells, uint16_t rows) {
    track_reset();
    for (uint32_t r = 0; r < rows; ++r) {
        const XmCell& cell = cells[r];
        if (writes_nothing(cell)) {
            track_end_row();
            continue;
        }
        RowWriter row;
        if (cell.note != 0) row.put_note(static_cast<uint8_t>(cell.note - 1));
        if (cell.instrument != 0) row.put_instrument(static_cast<uint8_t>(cell.instrument - 1));
        put_volume_column(cell.volume, row);
        put_effect(cell.effect, cell.parameter, row);
        track_end_row(row);
    }
    return track_finish();
}

// The track of one channel's cells, to be track number `number`.
Track xm_channel_track(const XmCell* cells, uint16_t rows, uint32_t number) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(cells),
                                         rows * sizeof(XmCell));
    return state.converted.track_for(bytes, number, working_module().tracks,
                                     [cells, rows] { return xm_convert_track(cells, rows); });
}

// Room for `count` cells, or null. The cells are not cleared: every one a pattern uses is
// read before it is converted.
XmCell* cells_for(uint32_t count) {
    if (!table_fits(count, sizeof(XmCell))) return nullptr;
    if (count > state.cell_capacity) {
        state.cells.reset();
        state.cell_capacity = 0;
        state.cells = allocate_array<XmCell>(count);
        if (state.cells == nullptr) return nullptr;
        state.cell_capacity = count;
    }
    return state.cells.get();
}

// Reads the packed cells at `start` into `cells` (channel c, row r at c × rows + r) and sets
// in `written` the channels, bit c for channel c, that have a cell writing anything; the rest
// of a file's channels are read and dropped. The reader is left behind the bytes the cells
// took.
bool read_cells(ByteReader& in, uint32_t start, uint16_t packed_size, uint16_t rows,
                uint8_t file_channels, XmCell* cells, uint32_t& written) {
    uint8_t* packed = state.packed.room(packed_size, 0);
    if (packed == nullptr) return false;
    if (!in.seek(start) || !in.bytes(packed, packed_size)) return fail_with(ERROR_LOADING_PATTERN);
    const uint32_t channels = std::min<uint32_t>(working_module().channel_count, file_channels);
    PackedCells data{packed, packed + packed_size};
    XmCell dropped{};
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < file_channels; ++c) {
            const bool kept = c < channels;
            XmCell& cell = kept ? cells[c * rows + r] : dropped;
            if (xm_read_cell(data, cell) != 0 && kept) written |= 1u << c;
        }
    }
    return in.seek(start + static_cast<uint32_t>(data.at - packed));
}

struct PatternHeader {
    uint32_t length;  // bytes of this header; the cells follow it
    uint16_t rows;
    uint16_t packed_size;  // bytes of cells; 0 = every cell empty
};

// Reads one pattern at `position` into its tracks and moves `position` past it. A pattern
// cut off by the end of the file is refused ("Error loading pattern"): the cells past the
// end would be guesses. Cells past the pattern's packed size are empty.
bool load_pattern(ByteReader& in, uint16_t p, uint8_t file_channels, uint64_t& position) {
    Module& m = working_module();
    BlockReader head(in, position, 4);
    PatternHeader h{};
    h.length = head.u32le();
    head.set_length(h.length);
    head.skip(1);  // packing type
    h.rows = head.u16le();
    h.packed_size = head.u16le();
    const uint64_t cells_start = position + h.length;
    const uint64_t cells_end = cells_start + h.packed_size;
    if (!in.ok() || cells_end > in.size()) return fail_with(ERROR_LOADING_PATTERN);
    if (h.rows > MAX_ROWS) return fail_with(ERROR_LOADING_HEADER);  // more than a track can hold
    if (p < m.pattern_count) m.pattern_rows[p] = h.rows;
    const uint32_t channels = m.channel_count;
    XmCell* cells = cells_for(uint32_t{h.rows} * channels);
    if (cells == nullptr) return false;
    uint32_t written = 0;
    if (h.packed_size != 0 && !read_cells(in, static_cast<uint32_t>(cells_start), h.packed_size,
                                          h.rows, file_channels, cells, written)) {
        return false;
    }
    for (uint32_t c = 0; c < channels; ++c) {
        // A track that cannot be finished stays null, and the load goes on.
        m.tracks[p * channels + c] =
            (written & 1u << c) == 0
                ? track_of_empty_rows(h.rows)
                : xm_channel_track(&cells[c * h.rows], h.rows, p * channels + c);
    }
    position = cells_end;
    return true;
}

// Played patterns the file does not store: 64 empty rows on every channel. A copy that cannot
// be allocated stays null, as a track that cannot be finished does, and the load goes on.
void fill_missing_patterns(uint16_t stored) {
    Module& m = working_module();
    if (stored >= m.pattern_count) return;
    for (uint32_t slot = uint32_t{stored} * m.channel_count; slot < m.track_count; ++slot) {
        m.tracks[slot] = track_of_empty_rows(m.pattern_rows[stored]);
    }
}

void read_envelope(BlockReader& head, EnvelopePoint (&points)[ENVELOPE_POINTS]) {
    for (EnvelopePoint& point : points) {
        point.position = head.u16le();
        point.value = head.u16le();
    }
}

// Point values run 0..64 in the file and 0..256 in the record.
void scale_envelope(EnvelopePoint (&points)[ENVELOPE_POINTS], uint8_t count) {
    for (uint8_t i = 0; i < count; ++i)
        points[i].value = static_cast<uint16_t>(points[i].value << 2);
}

// The envelope tables hold 12 points: a larger count is cut to them.
uint8_t point_count(uint8_t stored) {
    return std::min<uint8_t>(stored, ENVELOPE_POINTS);
}

// The part of an instrument header that only instruments with samples carry.
void read_instrument_details(BlockReader& head, Instrument& instrument, AutoVibratoHint& vibrato) {
    head.bytes(instrument.note_to_sample, NOTE_COUNT);
    read_envelope(head, instrument.volume_envelope);
    read_envelope(head, instrument.panning_envelope);
    instrument.volume_point_count = point_count(head.u8());
    instrument.panning_point_count = point_count(head.u8());
    instrument.volume_sustain = head.u8();
    instrument.volume_loop_start = head.u8();
    instrument.volume_loop_end = head.u8();
    instrument.panning_sustain = head.u8();
    instrument.panning_loop_start = head.u8();
    instrument.panning_loop_end = head.u8();
    instrument.volume_envelope_flags = head.u8();
    instrument.panning_envelope_flags = head.u8();
    vibrato.type = head.u8();
    vibrato.sweep = head.u8();
    vibrato.depth = head.u8();
    vibrato.rate = head.u8();
    instrument.volume_fadeout = head.u16le();
    scale_envelope(instrument.volume_envelope, instrument.volume_point_count);
    scale_envelope(instrument.panning_envelope, instrument.panning_point_count);
}

// Fills one sample from its header and returns the length of its data in bytes.
uint32_t read_sample_header(BlockReader& head, SampleInfo& sample) {
    const uint32_t length = head.u32le();  // bytes
    const uint32_t loop_start = head.u32le();
    const uint32_t loop_length = head.u32le();
    sample.volume = head.u8();
    const auto finetune = static_cast<int8_t>(head.u8());  // -128..127
    sample.c2spd = static_cast<uint16_t>(finetune + 128);
    const uint8_t type = head.u8();
    sample.panning = head.u8();
    sample.transpose = static_cast<int8_t>(head.u8());
    head.skip(1);
    uint8_t name[22] = {};
    head.bytes(name, sizeof name);
    sample.name = trimmed_copy(name, sizeof name).release();
    sample.length = length;
    sample.loop_start = loop_start;
    sample.loop_end = loop_start + loop_length;
    uint16_t flags = SAMPLE_XM | SAMPLE_DELTA | SAMPLE_SIGNED;
    if ((type & LOOP_KIND) != 0) flags |= SAMPLE_LOOP;
    if ((type & PING_PONG) != 0) flags |= SAMPLE_BIDI;
    if ((type & SIXTEEN_BIT) != 0) {
        flags |= SAMPLE_16BIT;
        sample.length >>= 1;
        sample.loop_start >>= 1;
        sample.loop_end >>= 1;
    }
    sample.flags = flags;
    return length;
}

uint32_t clamp_position(uint64_t position) {
    return static_cast<uint32_t>(std::min<uint64_t>(position, UINT32_MAX));
}

// Reads the instrument at `position` and moves `position` past its sample data. The
// instrument's own size places its sample headers (or, without samples, the next
// instrument), and its sample header size places each further one. A header cut off by the
// end of the file is refused ("Error loading sampleinfo"); sample data cut off is left to
// the sample store, which gets what the file holds.
bool load_instrument(ByteReader& in, Instrument& instrument, AutoVibratoHint& vibrato,
                     uint64_t& position) {
    BlockReader head(in, position, 4);
    const uint32_t size = head.u32le();
    head.set_length(size);
    uint8_t name[22] = {};
    head.bytes(name, sizeof name);
    head.skip(1);  // instrument type
    const uint16_t samples = head.u16le();
    const uint32_t sample_header_size = head.u32le();
    if (!in.ok()) return fail_with(ERROR_LOADING_SAMPLEINFO);
    instrument.name = trimmed_copy(name, sizeof name);
    // The record counts samples in 8 bits, and a count above 255 means the headers were
    // misread (no tracker writes more than a few dozen): refused rather than cut.
    if (samples > MAX_SAMPLES) return fail_with(ERROR_LOADING_HEADER);
    instrument.sample_count = static_cast<uint8_t>(samples);
    if (!alloc_samples(instrument)) return false;
    position += size;
    if (samples == 0) return true;
    read_instrument_details(head, instrument, vibrato);

    // The data of all samples follows the last sample header, back to back.
    const uint64_t data_start = position + uint64_t{samples} * sample_header_size;
    uint64_t data_bytes = 0;
    for (SampleInfo& sample : instrument.samples) {
        BlockReader sample_head(in, position, sample_header_size);
        sample.seek_position = clamp_position(data_start + data_bytes);
        data_bytes += read_sample_header(sample_head, sample);
        position += sample_header_size;
    }
    if (!in.ok()) return fail_with(ERROR_LOADING_SAMPLEINFO);
    position = data_start + data_bytes;
    return true;
}

bool xm_load() {
    Module& m = working_module();
    ByteReader& in = module_reader();
    in.clear_failure();
    const XmHeader& h = *state.header;
    if (!read_header(in, *state.header)) return fail_with(ERROR_LOADING_HEADER);
    if (!fill_module_head(h, m) || !alloc_tracks() || !alloc_patterns()) return false;
    const auto file_channels = static_cast<uint8_t>(h.channel_count);
    uint64_t position = uint64_t{HEADER_SIZE_OFFSET} + h.header_size;
    for (uint16_t p = 0; p < h.pattern_count; ++p) {
        if (!load_pattern(in, p, file_channels, position)) return false;
    }
    fill_missing_patterns(h.pattern_count);
    if (!alloc_instruments()) return false;
    // The auto-vibrato and the restart position are playback hints beside the record.
    PlaybackHints& hints = working_hints();
    hints.restart_position = h.restart;
    if (!allocated([&] { hints.auto_vibrato.assign(m.instruments.size(), AutoVibratoHint{}); })) {
        return false;
    }
    for (std::size_t i = 0; i < m.instruments.size(); ++i) {
        if (!load_instrument(in, m.instruments[i], hints.auto_vibrato[i], position)) return false;
    }
    return true;
}

void xm_cleanup() {
    state = XmState{};
}

}  // namespace

Loader loader_xm{nullptr,   "XM",    "XM loader v0.3 - for your ears only / Dornel",
                 xm_init,   xm_test, xm_load,
                 xm_cleanup};
