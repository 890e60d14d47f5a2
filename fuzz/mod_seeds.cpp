// Generated seeds for fuzz_mod: small Protracker files with notes, effects and samples.
#include "fixtures/mod_writer.h"
#include "fuzz/seed_files.h"

namespace {

ModSong basic(const char* signature, uint8_t channels) {
    ModSong song;
    song.name = "seed";
    song.signature = signature;
    song.channels = channels;
    song.song_length = 3;
    song.orders = {0, 1, 0};
    song.patterns.assign(2, ModPattern(channels));
    // The channel follows from the row, so the spread depends on the width: with 4 channels rows
    // 0, 3, 6 and 9 use channels 0, 3, 2 and 1, while with 6 only channels 0 and 3 get notes.
    for (uint32_t row = 0; row < 64; row += 3) {
        song.patterns[0].at(row, row % channels) = {
            protracker_period(static_cast<uint8_t>(36 + row % 36)),
            static_cast<uint8_t>(1 + row % 3), static_cast<uint8_t>(row % 16),
            static_cast<uint8_t>(row)};
    }
    // The last row of the last pattern holds a raw period of 40 and instrument 31, although only
    // three samples are filled in.
    song.patterns[1].at(63, 0) = {40, 31, 0xF, 6};
    // Lengths are in 2-byte words. The third sample's loop starts at 3 and runs for 8, past its 4
    // words.
    song.samples = {{"loop", 8, 3, 64, 2, 4, std::vector<uint8_t>(16, 9)},
                    {"plain", 4, 0, 20, 0, 1, std::vector<uint8_t>(8, 200)},
                    {"past end", 4, 15, 64, 3, 8, std::vector<uint8_t>(8, 1)}};
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    return write_seed_files(argc, argv,
                            {{"four.mod", write_mod(basic("M.K.", 4))},
                             {"six.mod", write_mod(basic("6CHN", 6))},
                             {"many.mod", write_mod(basic("32CN", 32))}});
}
