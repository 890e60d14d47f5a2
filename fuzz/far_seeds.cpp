// Generated seeds for fuzz_far: small files that reach every part of the Farandole loader.
#include "fuzz/seed_files.h"
#include "helpers/far_writer.h"

namespace {

FarPatternSpec pattern(uint8_t break_byte) {
    FarPatternSpec p;
    p.break_byte = break_byte;
    for (int row = 0; row < break_byte + 2; ++row) {
        far_set_cell(p, row, row % FAR_CHANNELS,
                     {static_cast<uint8_t>(row % 3 == 0 ? row + 1 : 0),
                      static_cast<uint8_t>(row % 4), static_cast<uint8_t>(row),
                      static_cast<uint8_t>(row % 2 == 0 ? 0xF0 | (row & 15) : 0x13)});
    }
    return p;
}

FarSampleSpec sample(uint8_t number, uint8_t type, uint8_t loop_mode) {
    FarSampleSpec s;
    s.number = number;
    s.name = "seed sample";
    s.data.assign(8, 0x20);
    s.loop_start = 2;
    s.loop_end = 6;
    s.type = type;
    s.loop_mode = loop_mode;
    return s;
}

FarSpec song() {
    FarSpec spec;
    spec.song_name = "seed";
    spec.song_text = "song text";
    spec.panning = {0x0B, 0x1B, 0x07};
    spec.orders = {0, 2, 1, 9};
    spec.song_length = 4;
    spec.patterns = {pattern(14), std::nullopt, pattern(62)};
    spec.samples = {sample(0, 0, 0), sample(1, 1, 8), sample(2, 0, 1)};
    return spec;
}

// Sample numbers with gaps, and a long pattern.
FarSpec gaps() {
    FarSpec spec = song();
    spec.patterns = {pattern(254)};
    spec.samples = {sample(1, 1, 0), sample(5, 0, 1), sample(63, 0, 0)};
    return spec;
}

}  // namespace

int main(int argc, char** argv) {
    return write_seed_files(argc, argv,
                            {{"song.far", write_far(song())}, {"gaps.far", write_far(gaps())}});
}
