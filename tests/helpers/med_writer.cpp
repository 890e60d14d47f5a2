/*
 * Builds an MMD0 or MMD1 file, whose header and tables hold big-endian offsets from the start of
 * the file. The offsets come before the data they point to, so write_med serialises the blocks
 * first, then works out each position, and only then writes. The writing order must match the
 * counting order: header, song, sample table, block table, blocks, samples. The cell functions
 * encode the two cell layouts; a block's cells have to be in the layout the song asks for, since
 * nothing converts them.
 */
#include "helpers/med_writer.h"

#include "helpers/byte_writer.h"

namespace {

constexpr std::size_t HEADER_SIZE = 52;
// The 63 sample entries of 8 bytes make 504, and the rest of write_song adds 284. The offsets in
// write_med rest on this sum, so a field added there must be counted here.
constexpr std::size_t SONG_SIZE = 788;
constexpr std::size_t SAMPLE_ENTRIES = 63;

std::size_t cell_size(bool mmd1) {
    return mmd1 ? 4 : 3;
}

std::vector<uint8_t> block_bytes(const MedBlock& block, bool mmd1) {
    ByteWriter out;
    if (mmd1) {
        out.u16be(block.tracks).u16be(block.line).u32be(0);  // no block info
    } else {
        out.u8(static_cast<uint8_t>(block.tracks)).u8(static_cast<uint8_t>(block.line));
    }
    const std::size_t cells_at = out.size();
    out.bytes(block.cells);
    // The line field is the index of the last row, hence the + 1: the default 4-track block takes
    // 64 * 4 * 3 = 768 cell bytes in MMD0 and 1024 in MMD1.
    out.pad_to(cells_at + (block.line + 1u) * block.tracks * cell_size(mmd1));
    return out.take();
}

void write_song(ByteWriter& out, const MedSong& song) {
    for (std::size_t i = 0; i < SAMPLE_ENTRIES; ++i) {
        // Entries past the given samples are written from a default sample, which keeps the table
        // at its fixed length.
        const MedSample none;
        const MedSample& s = i < song.samples.size() ? song.samples[i] : none;
        out.u16be(s.loop_start_words).u16be(s.loop_length_words);
        out.u8(0).u8(0).u8(64).u8(0);  // MIDI channel, MIDI preset, volume, transpose
    }
    out.u16be(song.block_count.value_or(static_cast<uint16_t>(song.blocks.size())));
    out.u16be(song.song_length.value_or(static_cast<uint16_t>(song.play_sequence.size())));
    const std::size_t sequence_at = out.size();
    out.bytes(song.play_sequence).pad_to(sequence_at + 256);
    out.u16be(song.tempo);
    out.u8(0).u8(0).u8(0x20).u8(6);  // transpose, flags, flags 2, ticks per line
    out.fill(16, 64);                // track volumes
    out.u8(64);                      // master volume
    out.u8(song.sample_count.value_or(static_cast<uint8_t>(song.samples.size())));
}

}  // namespace

std::vector<uint8_t> mmd0_cell(uint8_t note, uint8_t instrument, uint8_t command,
                               uint8_t argument) {
    // The six instrument bits are spread over two bytes: bit 4 moves to bit 7 and bit 5 to bit 6
    // here, and the low four go into the upper half of the next byte. Note 10 with instrument 33
    // gives 10 + 64 = 74, then an upper half of 1.
    const auto b0 =
        static_cast<uint8_t>((note & 0x3F) | ((instrument & 16) << 3) | ((instrument & 32) << 1));
    const auto b1 = static_cast<uint8_t>(((instrument & 15) << 4) | (command & 15));
    return {b0, b1, argument};
}

std::vector<uint8_t> mmd1_cell(uint8_t note, uint8_t instrument, uint8_t command,
                               uint8_t argument) {
    return {static_cast<uint8_t>(note & 0x7F), static_cast<uint8_t>(instrument & 0x3F),
            static_cast<uint8_t>(command & 15), argument};
}

void med_set_cell(MedBlock& block, int row, int track, const std::vector<uint8_t>& cell) {
    // The cell's own size sets the stride, so the cells of one block must all have the same size,
    // and the track count must be final before the first call. With 4 tracks and 3-byte cells, row
    // 2, track 1 starts at (2 * 4 + 1) * 3 = 27.
    const std::size_t at = (static_cast<std::size_t>(row) * block.tracks + track) * cell.size();
    if (block.cells.size() < at + cell.size()) block.cells.resize(at + cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) block.cells[at + i] = cell[i];
}

std::vector<uint8_t> write_med(const MedSong& song) {
    std::vector<std::vector<uint8_t>> blocks;
    for (const MedBlock& block : song.blocks) blocks.push_back(block_bytes(block, song.mmd1));

    const std::size_t song_at = HEADER_SIZE;
    const std::size_t sample_table_at = song_at + SONG_SIZE;
    const std::size_t block_table_at = sample_table_at + 4 * song.samples.size();
    // With no samples and one block the tables end at 52 + 788 + 4 = 844, where that block starts.
    std::size_t at = block_table_at + 4 * blocks.size();
    std::vector<uint32_t> block_offsets, sample_offsets;
    for (const auto& block : blocks) {
        block_offsets.push_back(static_cast<uint32_t>(at));
        at += block.size();
    }
    for (const MedSample& sample : song.samples) {
        sample_offsets.push_back(static_cast<uint32_t>(at));
        // The 6 bytes are the length and type written before the data. The real data size counts
        // here, so an overridden stored length does not shift later offsets.
        at += 6 + sample.data.size();
    }

    ByteWriter out;
    // After both loops the running position is the size of the whole file.
    out.text(song.mmd1 ? "MMD1" : "MMD0").u32be(static_cast<uint32_t>(at));
    out.u32be(static_cast<uint32_t>(song_at)).u32be(0);
    out.u32be(static_cast<uint32_t>(block_table_at)).u32be(0);
    out.u32be(static_cast<uint32_t>(sample_table_at));
    out.pad_to(HEADER_SIZE);
    write_song(out, song);
    for (uint32_t offset : sample_offsets) out.u32be(offset);
    for (uint32_t offset : block_offsets) out.u32be(offset);
    for (const auto& block : blocks) out.bytes(block);
    for (const MedSample& sample : song.samples) {
        out.u32be(sample.stored_length.value_or(static_cast<uint32_t>(sample.data.size())));
        out.u16be(0);  // 8-bit sample
        out.bytes(sample.data);
    }
    return out.take();
}
