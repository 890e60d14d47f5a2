/*
 * Lays out a FAR file from front to back: header, song text, order and length tables, patterns,
 * sample map, samples. The length table and the pattern data are driven by the same list, so a
 * slot without a pattern gets length 0 and no bytes. Overriding a length or the sample map changes
 * only that field; the data is written in full either way.
 */
#include "helpers/far_writer.h"

#include "helpers/byte_writer.h"

namespace {

// The sum of what write_header emits: 4 + 40 + 3 + 2 + 1 + 16 + 9 + 1 + 16 + 4 + 2. A field added
// there must be added here, or the default header length no longer points at the patterns.
constexpr std::size_t HEADER_SIZE = 98;
// 256 orders, 3 single bytes and 256 two-byte lengths, as write_song_block emits them.
constexpr std::size_t SONG_BLOCK_SIZE = 771;

std::vector<uint8_t> pattern_bytes(const FarPattern& pattern) {
    ByteWriter out;
    out.u8(pattern.break_byte).u8(pattern.tempo);
    for (const FarCell& cell : pattern.cells) {
        out.u8(cell.note).u8(cell.instrument).u8(cell.volume).u8(cell.effect);
    }
    return out.take();
}

uint16_t stored_length(const FarPattern& pattern) {
    return pattern.stored_length.value_or(static_cast<uint16_t>(2 + 4 * pattern.cells.size()));
}

// Sample 10 sets bit 2 of byte 1. Numbers have to stay below 64 to fall inside the 8 bytes, and
// samples with the same number share one bit.
std::array<uint8_t, 8> map_of(const std::vector<FarSample>& samples) {
    std::array<uint8_t, 8> map{};
    for (const FarSample& s : samples)
        map[s.number / 8] |= static_cast<uint8_t>(1 << (s.number % 8));
    return map;
}

void write_header(ByteWriter& out, const FarSong& song) {
    out.bytes({'F', 'A', 'R', 0xFE});
    out.name(song.song_name, 40);
    out.bytes({13, 10, 26});  // end of the name when the file is typed
    const auto data_start =
        static_cast<uint16_t>(HEADER_SIZE + song.song_text.size() + SONG_BLOCK_SIZE);
    out.u16le(song.header_length.value_or(data_start));
    out.u8(0x10);     // version
    out.fill(16, 1);  // channels on
    out.fill(9);      // editor state
    out.u8(song.speed);
    for (uint8_t p : song.panning) out.u8(p);
    out.fill(4);
    out.u16le(static_cast<uint16_t>(song.song_text.size()));
}

void write_song_block(ByteWriter& out, const FarSong& song) {
    const std::size_t start = out.size();
    out.bytes(song.orders).pad_to(start + 256, 255);
    out.u8(static_cast<uint8_t>(song.patterns.size()));
    out.u8(song.song_length).u8(0);
    for (std::size_t p = 0; p < 256; ++p) {
        const bool present = p < song.patterns.size() && song.patterns[p].has_value();
        out.u16le(present ? stored_length(*song.patterns[p]) : uint16_t{0});
    }
}

void write_sample(ByteWriter& out, const FarSample& s) {
    out.name(s.name, 32);
    out.u32le(s.stored_length.value_or(static_cast<uint32_t>(s.data.size())));
    out.u8(s.finetune).u8(s.volume);
    out.u32le(s.loop_start).u32le(s.loop_end);
    out.u8(s.type).u8(s.loop_mode);
    out.bytes(s.data);
}

}  // namespace

// Grows the cells to whole rows, so setting row 2 of an empty pattern leaves 48 cells. The break
// byte stays as it was; a caller that needs more rows announced sets it separately.
void far_set_cell(FarPattern& pattern, int row, int channel, const FarCell& cell) {
    const std::size_t index = static_cast<std::size_t>(row * FAR_CHANNELS + channel);
    if (pattern.cells.size() < static_cast<std::size_t>((row + 1) * FAR_CHANNELS)) {
        pattern.cells.resize(static_cast<std::size_t>((row + 1) * FAR_CHANNELS));
    }
    pattern.cells[index] = cell;
}

std::vector<uint8_t> write_far(const FarSong& song) {
    ByteWriter out;
    write_header(out, song);
    out.text(song.song_text);
    write_song_block(out, song);
    for (const auto& pattern : song.patterns) {
        if (pattern.has_value()) out.bytes(pattern_bytes(*pattern));
    }
    for (uint8_t byte : song.sample_map.value_or(map_of(song.samples))) out.u8(byte);
    for (const FarSample& sample : song.samples) write_sample(out, sample);
    return out.take();
}
