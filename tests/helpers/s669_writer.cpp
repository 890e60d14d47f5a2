/*
 * Serialises an S669Layout into the bytes of a Composer 669 file. write_s669 appends header,
 * sample records, pattern cells and sample data in file order. Tempo and break row belong to each
 * S669Pattern but are gathered into header tables, apart from the cells.
 */
#include "helpers/s669_writer.h"

#include "helpers/byte_writer.h"

namespace {

void write_header(ByteWriter& out, const S669Layout& song) {
    out.name(song.signature, 2).name(song.message, 108, ' ');
    out.u8(song.sample_count.value_or(static_cast<uint8_t>(song.samples.size())));
    out.u8(song.pattern_count.value_or(static_cast<uint8_t>(song.patterns.size())));
    out.u8(0);  // loop order
    std::vector<uint8_t> orders = song.orders;
    orders.resize(128, 255);
    out.bytes(orders);
    std::vector<uint8_t> tempos(128, 0), breaks(128, 0);
    // The tables have 128 fixed slots, and those without a pattern stay 0.
    for (std::size_t p = 0; p < song.patterns.size() && p < 128; ++p) {
        tempos[p] = song.patterns[p].tempo;
        breaks[p] = song.patterns[p].break_row;
    }
    out.bytes(tempos).bytes(breaks);
}

}  // namespace

S669Pattern::S669Pattern() {
    for (std::size_t i = 0; i < cells.size(); i += 3) {
        cells[i] = 0xFF;
        cells[i + 1] = 0x00;
        cells[i + 2] = 0xFF;
    }
}

void S669Pattern::set(int row, int channel, uint8_t byte0, uint8_t byte1, uint8_t byte2) {
    // Cells run row by row, eight channels of three bytes: row 2, channel 3 starts at (2 * 8 + 3)
    // * 3 = 57. Neither index is checked.
    uint8_t* cell = cells.data() + (row * 8 + channel) * 3;
    cell[0] = byte0;
    cell[1] = byte1;
    cell[2] = byte2;
}

// The instrument's top two bits share a byte with the note: note 24, instrument 17 and volume 9
// pack to 0x61, 0x19. The third byte takes set's default, as in an empty cell.
void S669Pattern::set_note(int row, int channel, uint8_t note, uint8_t instrument, uint8_t volume) {
    set(row, channel, static_cast<uint8_t>((note << 2) | ((instrument >> 4) & 3)),
        static_cast<uint8_t>(((instrument & 15) << 4) | (volume & 15)));
}

std::vector<uint8_t> write_s669(const S669Layout& song) {
    ByteWriter out;
    write_header(out, song);
    for (const S669SampleLayout& sample : song.samples) {
        out.name(sample.name, 13)
            .u32le(sample.length)
            .u32le(sample.loop_start)
            .u32le(sample.loop_end);
    }
    for (const S669Pattern& pattern : song.patterns) {
        out.bytes(std::vector<uint8_t>(pattern.cells.begin(), pattern.cells.end()));
    }
    out.bytes(song.sample_data);
    return out.take();
}
