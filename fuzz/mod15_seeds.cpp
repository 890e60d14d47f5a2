// Generated seeds for fuzz_mod15: small 15-instrument files.
#include "fixtures/mod_writer.h"
#include "fuzz/seed_files.h"

namespace {

ModSong basic() {
    ModSong song;
    song.name = "seed";
    song.song_length = 2;
    song.orders = {0, 1};
    song.patterns.assign(2, ModPattern(4));
    // Even rows go to pattern 0 and odd ones to pattern 1: rows 0, 10 and 20 land in the first,
    // rows 5, 15 and 25 in the second.
    for (uint32_t row = 0; row < 64; row += 5) {
        song.patterns[row % 2].at(row, row % 4) = {
            protracker_period(static_cast<uint8_t>(40 + row % 30)),
            static_cast<uint8_t>(1 + row % 15), static_cast<uint8_t>(row % 16),
            static_cast<uint8_t>(row)};
    }
    // Lengths count 2-byte words, so 8 goes with 16 bytes of data. The loop start of 100 lies past
    // the end of the sample.
    song.samples = {{"loop", 8, 0, 64, 100, 50, std::vector<uint8_t>(16, 9)},
                    {"plain", 4, 0, 20, 0, 1, std::vector<uint8_t>(8, 200)}};
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    return write_seed_files(argc, argv, {{"basic.mod", write_mod15(basic())}});
}
