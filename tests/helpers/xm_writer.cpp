/*
 * Lays an XmSong out as XM bytes: song header, then each pattern with its packed cells, then each
 * instrument with its sample headers and sample data. Headers are first built at full length in a
 * writer of their own and then cut or padded to their stored size, which is how a test gets short
 * or long headers without moving any field. Stored counts and sizes may be overridden, but the
 * number of blocks written follows the description.
 */
#include "helpers/xm_writer.h"

#include <algorithm>

#include "helpers/byte_writer.h"

namespace {

constexpr uint32_t INSTRUMENT_WITH_SAMPLES = 263;
constexpr uint32_t INSTRUMENT_WITHOUT_SAMPLES = 33;
constexpr std::size_t ENVELOPE_POINTS = 12;

// Appends `block` cut or padded to `size` bytes, as a stored header size makes it.
void put_sized(ByteWriter& out, std::vector<uint8_t> block, std::size_t size) {
    // Cutting drops bytes from the end, so the leading fields keep their offsets at every size.
    block.resize(size, 0);
    out.bytes(block);
}

// Packs a cell as a byte with bit 7 set, whose bits 0 to 4 name the nonzero fields, followed by
// those fields. Note 49 with instrument 1 becomes 83 31 01 in hex, and an empty cell is the single
// byte 80.
void put_cell(ByteWriter& out, const XmCellLayout& cell) {
    const uint8_t fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect,
                               cell.parameter};
    const bool all =
        std::all_of(std::begin(fields), std::end(fields), [](uint8_t f) { return f != 0; });
    // A full cell is stored as its five plain bytes. A reader tells the two forms apart by bit 7
    // of the first byte, so a note of 0x80 or more has to take the flagged form even when every
    // field is set.
    if (all && cell.note < 0x80) {
        for (uint8_t field : fields) out.u8(field);
        return;
    }
    uint8_t flag = 0x80;
    for (int bit = 0; bit < 5; ++bit) {
        if (fields[bit] != 0) flag = static_cast<uint8_t>(flag | (1 << bit));
    }
    out.u8(flag);
    for (uint8_t field : fields) {
        if (field != 0) out.u8(field);
    }
}

void write_header(ByteWriter& out, const XmSong& song) {
    // The texts, the mark byte and the version take 17 + 20 + 1 + 20 + 2 = 60 bytes, which puts
    // the size field at offset 60.
    out.text("Extended Module: ").name(song.name, 20).u8(0x1A).name(song.tracker, 20, ' ');
    out.u16le(0x0104).u32le(song.header_size);
    // Eight words and 256 order bytes make 272; with the four bytes of the size field that is the
    // default header size of 276.
    ByteWriter fields;
    fields.u16le(song.song_length.value_or(static_cast<uint16_t>(song.orders.size()))).u16le(0);
    fields.u16le(song.channels);
    fields.u16le(song.pattern_count.value_or(static_cast<uint16_t>(song.patterns.size())));
    fields.u16le(song.instrument_count.value_or(static_cast<uint16_t>(song.instruments.size())));
    fields.u16le(song.flags).u16le(song.speed).u16le(song.tempo);
    std::vector<uint8_t> orders = song.orders;
    orders.resize(256, 0);
    fields.bytes(orders);
    // The size counts from offset 60, where the size field itself lies.
    put_sized(out, fields.take(), song.header_size < 4 ? 0 : song.header_size - 4);
}

void write_pattern(ByteWriter& out, const XmPattern& pattern, uint16_t channels) {
    const std::vector<uint8_t> cells =
        pattern.no_data ? std::vector<uint8_t>{} : xm_packed_cells(pattern, channels);
    ByteWriter head;
    // These fields take 9 bytes, the default header length. Here too the length includes its own
    // four bytes.
    head.u32le(pattern.header_length).u8(0).u16le(pattern.rows);
    // An overridden packed size changes this field alone; the cells behind the header are still
    // written in full.
    head.u16le(pattern.packed_size.value_or(static_cast<uint16_t>(cells.size())));
    put_sized(out, head.take(), pattern.header_length);
    out.bytes(cells);
}

// Writes 12 pairs, 48 bytes, however many points are given, so that the fields behind them stay in
// place.
void put_envelope_points(ByteWriter& out, const XmEnvelope& envelope) {
    for (std::size_t i = 0; i < ENVELOPE_POINTS; ++i) {
        const bool given = i < envelope.points.size();
        out.u16le(given ? envelope.points[i].first : 0)
            .u16le(given ? envelope.points[i].second : 0);
    }
}

uint8_t point_count(const XmEnvelope& envelope) {
    return envelope.point_count.value_or(static_cast<uint8_t>(envelope.points.size()));
}

// Writes the instrument header, then the headers of all its samples, then the data of all its
// samples. The two sample loops must stay separate, because XM keeps the headers together in front
// of the data.
void write_instrument(ByteWriter& out, const XmInstrument& instrument) {
    const bool has_samples = !instrument.samples.empty();
    // The first 33 bytes end with the sample header size, so an instrument without samples is cut
    // just before its note map.
    const uint32_t size = instrument.header_size.value_or(has_samples ? INSTRUMENT_WITH_SAMPLES
                                                                      : INSTRUMENT_WITHOUT_SAMPLES);
    ByteWriter head;
    head.u32le(size).name(instrument.name, 22).u8(0);
    // An override changes the stated count, while the loops below still write each sample in the
    // list.
    head.u16le(instrument.sample_count.value_or(static_cast<uint16_t>(instrument.samples.size())));
    head.u32le(instrument.sample_header_size);
    head.bytes(
        std::vector<uint8_t>(instrument.note_to_sample.begin(), instrument.note_to_sample.end()));
    put_envelope_points(head, instrument.volume);
    put_envelope_points(head, instrument.panning);
    head.u8(point_count(instrument.volume)).u8(point_count(instrument.panning));
    head.u8(instrument.volume.sustain)
        .u8(instrument.volume.loop_start)
        .u8(instrument.volume.loop_end);
    head.u8(instrument.panning.sustain)
        .u8(instrument.panning.loop_start)
        .u8(instrument.panning.loop_end);
    head.u8(instrument.volume.type).u8(instrument.panning.type);
    head.fill(4).u16le(instrument.fadeout).fill(22);
    put_sized(out, head.take(), size);

    for (const XmSample& sample : instrument.samples) {
        // The fields add up to 12 + 6 + 22 = 40 bytes, the default sample header size.
        ByteWriter sample_head;
        sample_head.u32le(sample.length).u32le(sample.loop_start).u32le(sample.loop_length);
        sample_head.u8(sample.volume).u8(static_cast<uint8_t>(sample.finetune)).u8(sample.type);
        sample_head.u8(sample.panning).u8(static_cast<uint8_t>(sample.relative_note)).u8(0);
        sample_head.name(sample.name, 22);
        put_sized(out, sample_head.take(), instrument.sample_header_size);
    }
    for (const XmSample& sample : instrument.samples) {
        std::vector<uint8_t> data = sample.data;
        // Pads but does not cut: 3 bytes with a length of 5 become 5, and data longer than the
        // stated length is written whole.
        data.resize(std::max<std::size_t>(data.size(), sample.length), 0);
        out.bytes(data);
    }
}

}  // namespace

std::vector<uint8_t> xm_packed_cells(const XmPattern& pattern, uint16_t channels) {
    if (pattern.packed) return *pattern.packed;
    // Cells start out empty and are indexed by row * channels + channel, so a default pattern with
    // four channels packs into 256 single bytes.
    std::vector<XmCellLayout> grid(std::size_t{pattern.rows} * channels);
    for (const XmEntry& entry : pattern.entries) {
        // Entries outside the pattern are dropped. When two entries name the same cell, the later
        // one wins.
        if (entry.row < pattern.rows && entry.channel < channels) {
            grid[std::size_t{entry.row} * channels + entry.channel] = entry.cell;
        }
    }
    ByteWriter out;
    for (const XmCellLayout& cell : grid) put_cell(out, cell);
    return out.take();
}

std::vector<uint8_t> write_xm(const XmSong& song) {
    ByteWriter out;
    write_header(out, song);
    for (const XmPattern& pattern : song.patterns) write_pattern(out, pattern, song.channels);
    for (const XmInstrument& instrument : song.instruments) write_instrument(out, instrument);
    return out.take();
}
