/*
 * Serialises an StmLayout into the bytes of a Scream Tracker 2 file. Headers, orders and patterns
 * are appended first; sample data follows on 16-byte boundaries, and each position is patched back
 * into its sample header. That patch relies on SAMPLE_HEADERS_AT and SAMPLE_HEADER_SIZE matching
 * what the two header functions write.
 */
#include "helpers/stm_writer.h"

#include <algorithm>

#include "helpers/byte_writer.h"

namespace {

constexpr std::size_t SAMPLES = 31;
constexpr std::size_t SAMPLE_HEADERS_AT = 48;
constexpr std::size_t SAMPLE_HEADER_SIZE = 32;

void write_header(ByteWriter& out, const StmLayout& song) {
    out.name(song.title, 20).name(song.tracker, 8).u8(0x1A).u8(song.file_type);
    out.u8(song.major_version).u8(song.minor_version).u8(song.tempo);
    out.u8(song.pattern_count.value_or(static_cast<uint8_t>(song.patterns.size())));
    out.u8(64).fill(13);  // global volume, reserved
}

void write_sample_header(ByteWriter& out, const StmSampleLayout& sample) {
    out.name(sample.name, 12).u8(0).u8(0).u16le(0);  // id, disk, data paragraph (later)
    out.u16le(sample.length).u16le(sample.loop_start).u16le(sample.loop_end);
    out.u8(sample.volume).u8(0).u16le(sample.c2spd).fill(6);
}

std::size_t align16(std::size_t offset) {
    // Adding 15 and clearing the low four bits rounds up: 1041 becomes 1056, while 1040 stays.
    return (offset + 15) & ~std::size_t{15};
}

}  // namespace

StmPattern::StmPattern() {
    for (std::size_t i = 0; i < cells.size(); i += 4) {
        cells[i] = 0xFF;
        cells[i + 1] = 0x01;
        cells[i + 2] = 0x80;
        cells[i + 3] = 0x00;
    }
}

void StmPattern::set(int row, int channel, std::array<uint8_t, 4> cell) {
    // Four channels of four bytes make a row, so row 1, channel 2 starts at byte 24.
    std::copy(cell.begin(), cell.end(), cells.begin() + (row * 4 + channel) * 4);
}

// The volume is split: its low three bits go below the instrument, the rest above the command.
// Instrument 5, volume 64 and command 1 pack to 0x28, 0x81.
void StmPattern::set_cell(int row, int channel, uint8_t note, uint8_t instrument, uint8_t volume,
                          uint8_t command, uint8_t info) {
    set(row, channel,
        {note, static_cast<uint8_t>((instrument << 3) | (volume & 7)),
         static_cast<uint8_t>(((volume >> 3) << 4) | (command & 15)), info});
}

std::vector<uint8_t> write_stm(const StmLayout& song) {
    ByteWriter out;
    write_header(out, song);
    // All 31 headers are written even for fewer samples, since the orders behind them have a fixed
    // place.
    for (std::size_t i = 0; i < SAMPLES; ++i) {
        write_sample_header(out, i < song.samples.size()
                                     ? song.samples[i]
                                     : StmSampleLayout{"", 0, 0, 0xFFFF, 0, 8363, {}});
    }
    std::vector<uint8_t> orders = song.orders;
    orders.resize(128, 99);
    out.bytes(orders);
    for (const StmPattern& pattern : song.patterns) {
        out.bytes(std::vector<uint8_t>(pattern.cells.begin(), pattern.cells.end()));
    }
    for (std::size_t i = 0; i < song.samples.size() && i < SAMPLES; ++i) {
        // Without data the header's paragraph stays 0 and no padding is added.
        if (song.samples[i].data.empty()) continue;
        out.pad_to(align16(out.size()));
        // The paragraph word sits 14 bytes into a header, behind name, id and disk; for the second
        // sample that is 48 + 32 + 14 = 94.
        out.put_u16le_at(SAMPLE_HEADERS_AT + i * SAMPLE_HEADER_SIZE + 14,
                         static_cast<uint16_t>(out.size() / 16));
        out.bytes(song.samples[i].data);
    }
    return out.take();
}
