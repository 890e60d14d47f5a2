// Generated seeds for fuzz_med: small files of both block formats that reach every part of
// the MED loader.
#include "fixtures/med_writer.h"
#include "fuzz/seed_files.h"

namespace {

// Blocks of different widths and lengths, with every command on their cells.
MedBlock block(bool mmd1, uint16_t tracks, uint16_t line) {
    MedBlock b;
    b.tracks = tracks;
    b.line = line;
    for (int row = 0; row <= line; ++row) {
        const auto note = static_cast<uint8_t>(row % 40);
        const auto command = static_cast<uint8_t>(row % 16);
        const auto argument = static_cast<uint8_t>(row * 17);
        const auto instrument = static_cast<uint8_t>(row % 3);
        med_set_cell(b, row, row % tracks,
                     mmd1 ? mmd1_cell(note, instrument, command, argument)
                          : mmd0_cell(note, instrument, command, argument));
    }
    return b;
}

MedSong song(bool mmd1) {
    MedSong song;
    song.mmd1 = mmd1;
    song.tempo = 33;
    song.play_sequence = {0, 1, 2, 7};
    song.samples = {{100, 1, std::vector<uint8_t>(8, 1), {}},
                    {0, 2, std::vector<uint8_t>(4, 2), {}}};
    song.blocks = {block(mmd1, 4, 63), block(mmd1, 8, 127), block(mmd1, 6, 15)};
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    return write_seed_files(
        argc, argv, {{"mmd0.med", write_med(song(false))}, {"mmd1.med", write_med(song(true))}});
}
