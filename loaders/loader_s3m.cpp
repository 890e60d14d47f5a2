// Scream Tracker 3 modules: a 96-byte header with "SCRM" at offset 44, the order list, then
// paragraph pointers to 80-byte instrument headers and to packed 64-row patterns.
#include "loaders/loader_s3m.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "loaders/loader_support.h"
#include "loaders/s3m_commands.h"
#include "modlib/padded_block.h"
#include "modlib/track_memo.h"

namespace {

constexpr uint32_t PARAGRAPH = 16;  // parapointers count 16-byte units
constexpr uint32_t FILE_CHANNELS = 32;
constexpr uint32_t MODULE_CHANNELS = 16;  // distinct settings 0..15
constexpr uint32_t ROWS = 64;
constexpr uint32_t UNPACK_CELLS = MODULE_CHANNELS * ROWS;
constexpr uint8_t FIRST_UNUSED_SETTING = 16;
constexpr uint8_t FIRST_RIGHT_SETTING = 8;
constexpr uint8_t LEFT_PANNING = 48;
constexpr uint8_t RIGHT_PANNING = 192;
constexpr uint8_t PANNING_TABLE_MARKER = 252;
constexpr uint8_t PANNING_GIVEN = 0x20;
constexpr uint8_t FIRST_ORDER_MARKER = 254;  // 254 skip, 255 end
constexpr uint8_t END_MARKER = 255;
constexpr uint16_t FAST_SLIDES = 0x40;
// Scream Tracker 3.00 slid volumes on every tick, whatever the flag said.
constexpr uint16_t FAST_SLIDING_VERSION = 0x1300;
constexpr uint8_t EMPTY = 255;  // an empty field of a cell
constexpr uint8_t NOTE_OFF = 254;
constexpr uint8_t NO_CHANNEL = 255;
constexpr uint16_t SIGNED_SAMPLES = 1;
constexpr uint8_t INSTRUMENT_LOOPED = 1;
constexpr uint8_t INSTRUMENT_16BIT = 4;
constexpr char FORMAT_NAME[] = "Screamtracker 3.xx";

struct S3mHeader {
    uint8_t title[28];
    uint16_t order_count;  // bytes of the order list behind the header
    uint16_t instrument_count;
    uint16_t pattern_count;
    uint16_t flags;                           // bit 6: volume slides on every tick
    uint16_t tracker_version;                 // 0x1300 is Scream Tracker 3.00
    uint16_t sample_format;                   // 1 = signed sample data, anything else unsigned
    uint8_t signature[4];                     // "SCRM"
    uint8_t global_volume;                    // 0..64
    uint8_t initial_speed;                    // ticks per row
    uint8_t initial_tempo;                    // beats per minute
    uint8_t panning_marker;                   // 252 = a panning table follows the parapointers
    uint8_t channel_settings[FILE_CHANNELS];  // 0..7 left, 8..15 right, 16 and up unused
};

struct S3mInstrument {
    uint8_t position_high;  // sample data paragraph, bits 16..23
    uint16_t position_low;  // bits 0..15
    uint32_t length;        // frames
    uint32_t loop_start;
    uint32_t loop_end;
    uint8_t volume;  // 0..64, taken unclamped
    uint8_t flags;   // bit 0 looped, bit 2 16-bit
    uint32_t c2spd;  // Hz of middle C; the low 16 bits are used
    uint8_t name[28];
    uint8_t signature[4];  // "SCRS" for a sampled instrument
};

// 255 in any field means the field is empty.
struct S3mCell {
    uint8_t note;
    uint8_t instrument;
    uint8_t volume;
    uint8_t command;
    uint8_t info;
};

static_assert(sizeof(S3mCell) == 5, "an empty cell is five bytes of EMPTY");

// A cell writes instrument, note or note-off, volume and a command of at most two operations.
constexpr uint32_t MAX_CELL_BYTES = 10;
static_assert(MAX_CELL_BYTES + RowWriter::UNTAKEN_BYTES <= RowWriter::MAX_BYTES);

struct S3mState {
    std::unique_ptr<S3mCell[]> unpack;            // module channel c, row r at c × 64 + r
    uint64_t rows_written[MODULE_CHANNELS] = {};  // of channel c, bit r: a cell at row r
    TrackMemo converted;                          // the channels converted so far, by their cells
    PaddedBlock packed;  // the pattern's bytes, kept from pattern to pattern
    std::unique_ptr<S3mHeader> header;
    std::vector<uint16_t> parapointers;  // instruments, then patterns
    uint8_t channel_map[FILE_CHANNELS];  // module channel of each file channel
};

S3mState state;

bool read_header(ByteReader& in, S3mHeader& h) {
    (void)in.bytes(h.title, sizeof h.title);
    (void)in.skip(4);
    h.order_count = in.u16le();
    h.instrument_count = in.u16le();
    h.pattern_count = in.u16le();
    h.flags = in.u16le();
    h.tracker_version = in.u16le();
    h.sample_format = in.u16le();
    (void)in.bytes(h.signature, sizeof h.signature);
    h.global_volume = in.u8();
    h.initial_speed = in.u8();
    h.initial_tempo = in.u8();
    (void)in.skip(2);
    h.panning_marker = in.u8();
    (void)in.skip(10);
    (void)in.bytes(h.channel_settings, sizeof h.channel_settings);
    return in.ok();
}

bool read_instrument(ByteReader& in, S3mInstrument& s) {
    (void)in.skip(13);
    s.position_high = in.u8();
    s.position_low = in.u16le();
    s.length = in.u32le();
    s.loop_start = in.u32le();
    s.loop_end = in.u32le();
    s.volume = in.u8();
    (void)in.skip(2);
    s.flags = in.u8();
    s.c2spd = in.u32le();
    (void)in.skip(12);
    (void)in.bytes(s.name, sizeof s.name);
    (void)in.bytes(s.signature, sizeof s.signature);
    return in.ok();
}

bool s3m_test() {
    ByteReader& in = module_reader();
    uint8_t signature[4] = {};
    return in.seek(44) && in.bytes(signature, sizeof signature) &&
           std::memcmp(signature, "SCRM", sizeof signature) == 0;
}

bool s3m_init() {
    state.converted.clear();
    state.unpack.reset();
    state.header.reset();
    state.parapointers = std::vector<uint16_t>();
    state.unpack = allocate_array<S3mCell>(UNPACK_CELLS);
    if (state.unpack == nullptr) return false;
    state.header = allocate_record<S3mHeader>();
    return state.header != nullptr;
}

// What the header alone shows to be wrong, in the order the load would meet it. Each
// parapointer table entry is 2 bytes; the table is one block, as large as the
// allocators allow.
std::optional<ErrorText> header_problem(const S3mHeader& h, uint32_t bytes_after_header) {
    // An empty order list is an empty block read, which counts as a failed read.
    if (h.order_count == 0 || h.order_count > bytes_after_header) return ERROR_LOADING_HEADER;
    const uint32_t pointers = uint32_t{h.instrument_count} + h.pattern_count;
    if (pointers == 0 || pointers > MAX_BLOCK / 2) return ERROR_ALLOCATING_STRUCTURE;
    const uint32_t panning = h.panning_marker == PANNING_TABLE_MARKER ? FILE_CHANNELS : 0;
    if (pointers * 2 + panning > bytes_after_header - h.order_count) return ERROR_LOADING_HEADER;
    return std::nullopt;
}

// Module channels are numbered by setting value, so all left channels come before all
// right ones; file channels with the same setting share one module channel.
void map_channels(const S3mHeader& h, Module& m) {
    bool used[MODULE_CHANNELS] = {};
    for (uint8_t setting : h.channel_settings) {
        if (setting < FIRST_UNUSED_SETTING) used[setting] = true;
    }
    uint8_t module_channel[MODULE_CHANNELS] = {};
    uint8_t count = 0;
    for (uint32_t v = 0; v < MODULE_CHANNELS; ++v) {
        if (used[v]) module_channel[v] = count++;
    }
    m.channel_count = count;
    for (uint32_t f = 0; f < FILE_CHANNELS; ++f) {
        const uint8_t setting = h.channel_settings[f];
        if (setting >= FIRST_UNUSED_SETTING) {
            state.channel_map[f] = NO_CHANNEL;
            continue;
        }
        state.channel_map[f] = module_channel[setting];
        m.channel_panning[module_channel[setting]] =
            setting < FIRST_RIGHT_SETTING ? LEFT_PANNING : RIGHT_PANNING;
    }
}

void apply_panning_table(const uint8_t (&panning)[FILE_CHANNELS], Module& m) {
    for (uint32_t f = 0; f < FILE_CHANNELS; ++f) {
        if ((panning[f] & PANNING_GIVEN) == 0 || state.channel_map[f] == NO_CHANNEL) continue;
        m.channel_panning[state.channel_map[f]] = static_cast<uint8_t>((panning[f] & 15) * 16);
    }
}

// The order list is read into the 256 positions; a longer list is cut to its first 256
// entries and the rest skipped, since the record has no room for them. Markers are removed,
// and so are entries naming a pattern the file does not hold: such a position has nothing
// to play. Bytes behind the kept entries stay as read. Where the first end marker stood is
// a playback hint: the song ends there.
bool read_orders(ByteReader& in, uint16_t order_count, Module& m) {
    const auto stored = static_cast<uint16_t>(std::min<uint32_t>(order_count, MAX_POSITIONS));
    (void)in.bytes(m.positions, stored);
    (void)in.skip(order_count - stored);
    m.position_count = stored;
    const std::optional<uint16_t> song_end =
        drop_missing_positions(m, {.freed = FreedSlots::as_read,
                                   .first_marker = FIRST_ORDER_MARKER,
                                   .end_marker = END_MARKER});
    if (song_end) working_hints().song_end = *song_end;
    return in.ok();
}

bool read_parapointers(ByteReader& in, const S3mHeader& h) {
    const uint32_t count = uint32_t{h.instrument_count} + h.pattern_count;
    if (!allocated([&] { state.parapointers.assign(count, 0); })) return false;
    for (uint16_t& pointer : state.parapointers) pointer = in.u16le();
    return in.ok() || fail_with(ERROR_LOADING_HEADER);
}

void fill_sample(const S3mInstrument& s, bool signed_samples, SampleInfo& sample) {
    sample.c2spd = static_cast<uint16_t>(s.c2spd);
    sample.volume = s.volume;
    sample.length = s.length;
    sample.loop_start = s.loop_start;
    sample.loop_end = s.loop_end;
    sample.seek_position = ((uint32_t{s.position_high} << 16) + s.position_low) * PARAGRAPH;
    uint16_t flags = 0;
    if ((s.flags & INSTRUMENT_LOOPED) != 0) flags |= SAMPLE_LOOP;
    if ((s.flags & INSTRUMENT_16BIT) != 0) flags |= SAMPLE_16BIT;
    if (signed_samples) flags |= SAMPLE_SIGNED;
    sample.flags = flags;
    // Only sampled instruments ("SCRS") have data for the store to load.
    if (std::memcmp(s.signature, "SCRS", sizeof s.signature) != 0) sample.length = 0;
}

bool load_instruments(ByteReader& in, const S3mHeader& h, Module& m) {
    if (!alloc_instruments()) return false;
    const bool signed_samples = h.sample_format == SIGNED_SAMPLES;
    for (uint16_t i = 0; i < m.instrument_count; ++i) {
        Instrument& instrument = m.instruments[i];
        if (!alloc_single_sample(instrument)) return false;
        // Offset 0 holds the song header, so a parapointer of 0 names no instrument: the
        // slot stays empty (no name, no data), as the tracker itself leaves it.
        if (state.parapointers[i] == 0) continue;
        S3mInstrument s{};
        if (!in.seek(state.parapointers[i] * PARAGRAPH) || !read_instrument(in, s)) {
            return fail_with(ERROR_LOADING_HEADER);
        }
        instrument.name = trimmed_copy(s.name, sizeof s.name);
        fill_sample(s, signed_samples, instrument.samples[0]);
    }
    return true;
}

// Where one pattern's packed data may end. Trackers disagree on whether the stored length
// counts its own two bytes, so the data ends at start + length or at start + 2 + length:
// nothing at or past the later end is read, and a file that ends at or past the earlier
// one simply ends the data there.
struct PackedData {
    uint32_t earliest_end;
    uint32_t latest_end;
};

// The pattern's bytes the file holds, followed by PaddedBlock::PADDING empty fields: a cell
// that runs past the end reads those, and the bytes have then run out.
struct PackedBytes {
    const uint8_t* at;
    const uint8_t* end;
};

void clear_unpacked() {
    std::memset(state.unpack.get(), EMPTY, UNPACK_CELLS * sizeof(S3mCell));
    std::memset(state.rows_written, 0, sizeof state.rows_written);
}

// For each combination of a flag's three field bits (flag >> 5): where each of the cell's
// five fields comes from, 0..4 naming the packed bytes after the flag and KEPT + 0..4 the
// cell's own fields. Which fields a cell has varies from cell to cell; looking the choice up
// costs no branch to mispredict.
constexpr uint8_t KEPT = 8;
constexpr uint8_t FIELD_SOURCES[8][sizeof(S3mCell)] = {
    {KEPT + 0, KEPT + 1, KEPT + 2, KEPT + 3, KEPT + 4},  // nothing
    {0, 1, KEPT + 2, KEPT + 3, KEPT + 4},                // note and instrument
    {KEPT + 0, KEPT + 1, 0, KEPT + 3, KEPT + 4},         // volume
    {0, 1, 2, KEPT + 3, KEPT + 4},                       // both
    {KEPT + 0, KEPT + 1, KEPT + 2, 0, 1},                // command and info
    {0, 1, KEPT + 2, 2, 3},                              // note and command
    {KEPT + 0, KEPT + 1, 0, 1, 2},                       // volume and command
    {0, 1, 2, 3, 4},                                     // all
};

// How many packed bytes the fields of each combination take.
constexpr uint8_t FIELD_LENGTHS[8] = {0, 2, 1, 3, 2, 4, 3, 5};

// Takes the fields `flag` announces from `at` into `cell`, returning where the next flag is.
// Five bytes are read whatever the flag says: the padding covers the end.
const uint8_t* take_fields(uint8_t flag, const uint8_t* at, S3mCell& cell) {
    const uint8_t* const from = FIELD_SOURCES[flag >> 5];
    uint8_t bytes[KEPT + sizeof(S3mCell)];
    std::memcpy(bytes, at, sizeof(S3mCell));
    std::memcpy(bytes + KEPT, &cell, sizeof(S3mCell));
    cell.note = bytes[from[0]];
    cell.instrument = bytes[from[1]];
    cell.volume = bytes[from[2]];
    cell.command = bytes[from[3]];
    cell.info = bytes[from[4]];
    return at + FIELD_LENGTHS[flag >> 5];
}

// Unpacks the packed rows into the unpack buffer, returning where the bytes ran out, or null
// when they ran out before the 64 rows. The channel map and the buffer are held in locals,
// so that the byte stores into cells do not make them be read again.
const uint8_t* unpack_rows(PackedBytes bytes) {
    uint8_t channel_map[FILE_CHANNELS];
    std::memcpy(channel_map, state.channel_map, sizeof channel_map);
    uint64_t rows_written[MODULE_CHANNELS] = {};
    S3mCell* const unpack = state.unpack.get();
    S3mCell scratch{};
    const uint8_t* at = bytes.at;
    uint32_t row = 0;
    while (row < ROWS && at < bytes.end) {
        const uint8_t flag = *at++;
        if (flag == 0) {
            ++row;
            continue;
        }
        const uint8_t channel = channel_map[flag & 31];
        const bool mapped = channel != NO_CHANNEL;
        if (mapped) rows_written[channel] |= uint64_t{1} << row;
        // A cell cut off by the end reads into the padding and leaves `at` past the end.
        at = take_fields(flag, at, mapped ? unpack[channel * ROWS + row] : scratch);
    }
    std::memcpy(state.rows_written, rows_written, sizeof rows_written);
    return row == ROWS ? at : nullptr;
}

// Unpacks the pattern starting at `start` into the unpack buffer; rows the packed data does
// not reach stay empty. The reader is left behind the bytes the rows took.
bool s3m_read_pattern(uint32_t start) {
    clear_unpacked();
    ByteReader& in = module_reader();
    if (!in.seek(start)) return fail_with(ERROR_LOADING_PATTERN);
    const uint16_t length = in.u16le();
    if (!in.ok()) return fail_with(ERROR_LOADING_PATTERN);
    const PackedData data{start + length, start + 2 + length};
    const uint32_t data_start = in.tell();
    const auto held = static_cast<uint16_t>(std::min(data.latest_end, in.size()) - data_start);
    uint8_t* bytes = state.packed.room(held, EMPTY);
    if (bytes == nullptr) return false;
    if (!in.bytes(bytes, held)) return fail_with(ERROR_LOADING_PATTERN);
    const PackedBytes packed{bytes, bytes + held};
    const uint8_t* stop = unpack_rows(packed);
    if (stop == nullptr) {
        // The data is complete when it ends at the later end, or the file ends past the earlier.
        if (data_start + held < data.earliest_end) return fail_with(ERROR_LOADING_PATTERN);
        stop = packed.end;
    }
    return in.seek(data_start + static_cast<uint32_t>(stop - packed.at)) ||
           fail_with(ERROR_LOADING_PATTERN);
}

void put_cell(const S3mCell& cell, RowWriter& row) {
    const uint8_t instrument = cell.instrument;
    row.put_opcode_when(instrument != 0 && instrument != EMPTY, OP_INSTRUMENT,
                        static_cast<uint8_t>(instrument - 1));
    const uint8_t note = cell.note;
    const bool off = note == NOTE_OFF;
    row.put_opcode_when(note != EMPTY, off ? OP_PT_EFFECT_0 + PT_SET_VOLUME : OP_NOTE,
                        off ? 0 : static_cast<uint8_t>((note >> 4) * 12 + (note & 15)));
    row.put_opcode_when(cell.volume != EMPTY, OP_PT_EFFECT_0 + PT_SET_VOLUME, cell.volume);
    if (cell.command != EMPTY) put_s3m_command(cell.command, cell.info, row);
}

// Only the rows a cell was written to need converting; the runs of empty rows between them
// go to the writer whole.
Track s3m_convert_track(const S3mCell* cells, uint64_t rows_written) {
    track_reset();
    uint32_t next_row = 0;
    for (; rows_written != 0; rows_written &= rows_written - 1) {
        const auto row = static_cast<uint32_t>(std::countr_zero(rows_written));
        track_end_empty_rows(row - next_row);
        RowWriter writer;
        put_cell(cells[row], writer);
        track_end_row(writer);
        next_row = row + 1;
    }
    track_end_empty_rows(ROWS - next_row);
    return track_finish();
}

// The track of one channel of the unpacked pattern, to be track number `number`. A channel no
// cell of the pattern was written to plays 64 empty rows.
Track s3m_channel_track(uint32_t channel, uint32_t number) {
    const uint64_t rows_written = state.rows_written[channel];
    if (rows_written == 0) return track_of_empty_rows(ROWS);
    const S3mCell* cells = &state.unpack[channel * ROWS];
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(cells),
                                         ROWS * sizeof(S3mCell));
    return state.converted.track_for(bytes, number, working_module().tracks,
                                     [=] { return s3m_convert_track(cells, rows_written); });
}

bool load_patterns(const S3mHeader& h, Module& m) {
    // At most 16 channels, so only a pattern count the allocators refuse anyway can make
    // the product leave 16 bits; it is refused where the track table would be allocated,
    // after the instruments, rather than let it wrap.
    if (uint32_t{m.channel_count} * m.pattern_count > UINT16_MAX) {
        return fail_with(ERROR_ALLOCATING_STRUCTURE);
    }
    if (!alloc_tracks() || !alloc_patterns()) return false;
    uint32_t slot = 0;
    for (uint16_t p = 0; p < m.pattern_count; ++p) {
        const uint16_t pointer = state.parapointers[h.instrument_count + p];
        // Offset 0 holds the song header, so a parapointer of 0 stands for a pattern that
        // was never written: 64 empty rows, as the tracker plays it.
        if (pointer == 0) {
            clear_unpacked();
        } else if (!s3m_read_pattern(pointer * PARAGRAPH)) {
            return false;
        }
        for (uint32_t c = 0; c < m.channel_count; ++c) {
            m.tracks[slot] = s3m_channel_track(c, slot);
            if (m.tracks[slot].empty()) return false;
            ++slot;
        }
    }
    return true;
}

void set_playback_hints(const S3mHeader& h) {
    PlaybackHints& hints = working_hints();
    hints.global_volume = h.global_volume > 64 ? 64 : h.global_volume;
    hints.tracker_version = h.tracker_version;
    hints.fast_slides = (h.flags & FAST_SLIDES) != 0 || h.tracker_version == FAST_SLIDING_VERSION;
}

bool s3m_load() {
    Module& m = working_module();
    ByteReader& in = module_reader();
    in.clear_failure();
    S3mHeader& h = *state.header;
    if (!in.seek(0) || !read_header(in, h)) return fail_with(ERROR_LOADING_HEADER);
    m.format_name =
        trimmed_copy(reinterpret_cast<const uint8_t*>(FORMAT_NAME), sizeof FORMAT_NAME - 1);
    m.song_name = trimmed_copy(h.title, sizeof h.title);
    m.pattern_count = h.pattern_count;
    m.instrument_count = h.instrument_count;
    m.initial_speed = h.initial_speed;
    m.initial_tempo = h.initial_tempo;
    set_playback_hints(h);
    map_channels(h, m);
    if (const auto problem = header_problem(h, in.remaining())) return fail_with(*problem);
    const uint32_t tracks = uint32_t{m.channel_count} * m.pattern_count;
    m.track_count = static_cast<uint16_t>(std::min<uint32_t>(tracks, UINT16_MAX));
    if (!read_orders(in, h.order_count, m)) return fail_with(ERROR_LOADING_HEADER);
    if (!read_parapointers(in, h)) return false;
    if (h.panning_marker == PANNING_TABLE_MARKER) {
        uint8_t panning[FILE_CHANNELS] = {};
        if (!in.bytes(panning, sizeof panning)) return fail_with(ERROR_LOADING_HEADER);
        apply_panning_table(panning, m);
    }
    return load_instruments(in, h, m) && load_patterns(h, m);
}

void s3m_cleanup() {
    state.converted.clear();
    state.packed.clear();
    state.unpack.reset();
    state.parapointers = std::vector<uint16_t>();
    state.header.reset();
}

}  // namespace

Loader loader_s3m{nullptr, "S3M", "S3M loader v0.2", s3m_init, s3m_test, s3m_load, s3m_cleanup};
