// Generated seeds for fuzz_669: small files that reach every part of the 669 loader.
#include "fixtures/s669_writer.h"
#include "fuzz/seed_files.h"

namespace {

// Every kind of first cell byte: notes, the volume-only forms and the empty ones.
S669Pattern every_cell() {
    S669Pattern pattern;
    for (int row = 0; row < 62; ++row) {
        pattern.set_note(row, row % 8, static_cast<uint8_t>(row), static_cast<uint8_t>(row % 4),
                         static_cast<uint8_t>(row % 16));
    }
    const uint8_t specials[] = {0xF8, 0xFB, 0xFC, 0xFE, 0xFF};
    for (int i = 0; i < 5; ++i) pattern.set(62 + i / 4, i % 8, specials[i], 0x37);
    return pattern;
}

S669Layout basic() {
    S669Layout song;
    song.message = "seed";
    song.samples = {{.name = "loop", .length = 8, .loop_start = 2, .loop_end = 6},
                    {.name = "plain", .length = 4},
                    {.name = "past", .length = 4, .loop_start = 6, .loop_end = 9}};
    song.patterns = {every_cell(), S669Pattern{}};
    song.patterns[1].break_row = 15;
    song.orders = {0, 1, 0};
    song.sample_data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    return song;
}

S669Layout extended() {
    S669Layout song = basic();
    song.signature = "JN";
    song.patterns[0].break_row = 200;
    song.orders = {1, 7, 0, 255, 3};
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    return write_seed_files(
        argc, argv, {{"basic.669", write_s669(basic())}, {"extended.669", write_s669(extended())}});
}
