/*
 * Turns an S3mSong into the bytes of a Scream Tracker 3 file. Instrument headers come before the
 * patterns but point at sample data behind them, so write_s3m reserves zeroed pointer slots and
 * header blocks, then patches them by offset once the positions are known. Pointers are stored in
 * 16-byte paragraphs, so each block is aligned before its offset is taken.
 */
#include "helpers/s3m_writer.h"

#include <algorithm>

#include "helpers/byte_writer.h"

namespace {

constexpr std::size_t PARAGRAPH = 16;
constexpr std::size_t INSTRUMENT_BYTES = 80;

uint16_t paragraph_of(std::size_t offset) {
    // Drops the low four bits, so the offset has to be aligned first or the pointer lands short of
    // the block.
    return static_cast<uint16_t>(offset / PARAGRAPH);
}

void align(ByteWriter& out) {
    // Rounds up to a multiple of 16: 97 becomes 112, while 96 stays as it is.
    out.pad_to((out.size() + PARAGRAPH - 1) / PARAGRAPH * PARAGRAPH);
}

void write_header(ByteWriter& out, const S3mSong& song) {
    out.name(song.title, 28).u8(0x1A).u8(16).u16le(0);
    out.u16le(song.order_count.value_or(static_cast<uint16_t>(song.orders.size())));
    out.u16le(song.instrument_count.value_or(static_cast<uint16_t>(song.instruments.size())));
    out.u16le(song.pattern_count.value_or(static_cast<uint16_t>(song.patterns.size())));
    out.u16le(0).u16le(0x1320).u16le(song.sample_format).text("SCRM");
    out.u8(64).u8(song.speed).u8(song.tempo).u8(0xB0).u8(0);
    // 252 announces the panning table that write_s3m places behind the pointers; both depend on
    // the same optional.
    out.u8(song.panning ? 252 : 0).fill(10);
    for (uint8_t setting : song.channel_settings) out.u8(setting);
}

std::size_t sample_bytes(const S3mInstrument& instrument) {
    const std::size_t frame = (instrument.flags & 4) != 0 ? 2 : 1;
    // The length counts frames, so 16-bit data needs twice as many bytes. Data longer than that is
    // kept whole, and shorter data is padded by the caller.
    return std::max(instrument.data.size(), std::size_t{instrument.length} * frame);
}

void write_instrument(ByteWriter& out, const S3mInstrument& instrument, uint32_t paragraph) {
    // The paragraph is split with its high byte first: 0x12345 is stored as 0x01, then the word
    // 0x2345. The fields written here must add up to INSTRUMENT_BYTES, because write_s3m copies
    // exactly that many.
    out.u8(1).name("", 12).u8(static_cast<uint8_t>(paragraph >> 16));
    out.u16le(static_cast<uint16_t>(paragraph));
    out.u32le(instrument.length).u32le(instrument.loop_start).u32le(instrument.loop_end);
    out.u8(instrument.volume).u8(0).u8(0).u8(instrument.flags).u32le(instrument.c2spd);
    out.fill(12).name(instrument.name, 28).name(instrument.signature, 4);
}

void write_pattern(ByteWriter& out, const S3mPattern& pattern) {
    const std::vector<uint8_t> rows = s3m_packed_rows(pattern);
    // 64 rows without entries pack to 64 bytes, so the stored length is 64, or 66 when it counts
    // its own word.
    const std::size_t counted = rows.size() + (pattern.length_counts_itself ? 2 : 0);
    out.u16le(pattern.stored_length.value_or(static_cast<uint16_t>(counted))).bytes(rows);
}

}  // namespace

std::vector<uint8_t> s3m_packed_rows(const S3mPattern& pattern) {
    if (pattern.packed) return *pattern.packed;
    ByteWriter out;
    for (uint8_t row = 0; row < pattern.row_ends; ++row) {
        for (const S3mEntry& entry : pattern.entries) {
            // Going through all entries for each row sorts them by row while keeping their given
            // order within it. Entries at or past row_ends are left out.
            if (entry.row != row) continue;
            // The low five bits are the channel and the high three say which fields follow: a note
            // and a volume on channel 3 give 3 + 32 + 64 = 99.
            uint8_t flag = entry.channel & 31;
            if (entry.note_instrument) flag |= 32;
            if (entry.volume) flag |= 64;
            if (entry.command_info) flag |= 128;
            out.u8(flag);
            if (entry.note_instrument)
                out.u8((*entry.note_instrument)[0]).u8((*entry.note_instrument)[1]);
            if (entry.volume) out.u8(*entry.volume);
            if (entry.command_info) out.u8((*entry.command_info)[0]).u8((*entry.command_info)[1]);
        }
        // Zero ends the row, so a row without entries is just this byte.
        out.u8(0);
    }
    return out.take();
}

std::vector<uint8_t> write_s3m(const S3mSong& song) {
    ByteWriter out;
    write_header(out, song);
    out.bytes(song.orders);
    const std::size_t pointers = out.size();
    // The zero fill is what gives absent instruments and patterns their pointer of 0.
    out.fill(2 * (song.instruments.size() + song.patterns.size()));
    if (song.panning) {
        for (uint8_t pan : *song.panning) out.u8(pan);
    }

    // Instruments first, with their data positions filled in once the patterns are placed.
    std::vector<std::size_t> instrument_offsets;
    for (std::size_t i = 0; i < song.instruments.size(); ++i) {
        align(out);
        instrument_offsets.push_back(out.size());
        // An absent instrument still gets its block and its data, which keeps instrument_offsets
        // in step with song.instruments.
        if (!song.instruments[i].absent)
            out.put_u16le_at(pointers + 2 * i, paragraph_of(out.size()));
        out.fill(INSTRUMENT_BYTES);
    }
    for (std::size_t p = 0; p < song.patterns.size(); ++p) {
        if (song.patterns[p].absent) continue;
        align(out);
        const std::size_t slot = pointers + 2 * (song.instruments.size() + p);
        out.put_u16le_at(slot, paragraph_of(out.size()));
        write_pattern(out, song.patterns[p]);
    }
    for (std::size_t i = 0; i < song.instruments.size(); ++i) {
        const S3mInstrument& instrument = song.instruments[i];
        align(out);
        // An override changes only what the header claims; the data still goes to the aligned
        // position.
        const uint32_t paragraph = instrument.data_paragraph.value_or(paragraph_of(out.size()));
        std::vector<uint8_t> data = instrument.data;
        data.resize(sample_bytes(instrument), 0);
        out.bytes(data);
        ByteWriter head;
        write_instrument(head, instrument, paragraph);
        for (std::size_t b = 0; b < INSTRUMENT_BYTES; ++b) {
            out.put_u8_at(instrument_offsets[i] + b, head.data()[b]);
        }
    }
    return out.take();
}
