// Generated seeds for fuzz_far: small files that reach every part of the Farandole loader.
#include "fixtures/far_writer.h"
#include "fuzz/seed_files.h"

namespace {

// Fills break_byte + 2 rows with one cell each, a channel further on every row and wrapping at
// FAR_CHANNELS. A break byte of 14 gives 16 rows, 62 gives 64 and 254 gives 256.
FarPattern pattern(uint8_t break_byte) {
    FarPattern p;
    p.break_byte = break_byte;
    // In the last field even rows carry 0xF0 to 0xFE in steps of 2, and odd rows carry 0x13.
    for (int row = 0; row < break_byte + 2; ++row) {
        far_set_cell(p, row, row % FAR_CHANNELS,
                     {static_cast<uint8_t>(row % 3 == 0 ? row + 1 : 0),
                      static_cast<uint8_t>(row % 4), static_cast<uint8_t>(row),
                      static_cast<uint8_t>(row % 2 == 0 ? 0xF0 | (row & 15) : 0x13)});
    }
    return p;
}

FarSample sample(uint8_t number, uint8_t type, uint8_t loop_mode) {
    FarSample s;
    s.number = number;
    s.name = "seed sample";
    s.data.assign(8, 0x20);
    s.loop_start = 2;
    s.loop_end = 6;
    s.type = type;
    s.loop_mode = loop_mode;
    return s;
}

FarSong basic() {
    FarSong song;
    song.song_name = "seed";
    song.song_text = "song text";
    song.panning = {0x0B, 0x1B, 0x07};
    // Order 1 names the pattern left out below, and 9 lies beyond the three entries.
    song.orders = {0, 2, 1, 9};
    song.song_length = 4;
    song.patterns = {pattern(14), std::nullopt, pattern(62)};
    song.samples = {sample(0, 0, 0), sample(1, 1, 8), sample(2, 0, 1)};
    return song;
}

// Sample numbers with gaps, and a long pattern.
FarSong gaps() {
    // The orders stay those of basic(), so with a single pattern only the first of them names one
    // that exists.
    FarSong song = basic();
    song.patterns = {pattern(254)};
    song.samples = {sample(1, 1, 0), sample(5, 0, 1), sample(63, 0, 0)};
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    return write_seed_files(argc, argv,
                            {{"song.far", write_far(basic())}, {"gaps.far", write_far(gaps())}});
}
