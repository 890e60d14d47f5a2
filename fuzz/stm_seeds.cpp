// Generated seeds for fuzz_stm: small files that reach every part of the Scream Tracker 2
// loader.
#include "fixtures/stm_writer.h"
#include "fuzz/seed_files.h"

namespace {

// One row per command, with notes, note cuts, instruments and volumes around them.
StmPattern every_command() {
    StmPattern pattern;
    for (uint8_t command = 0; command < 16; ++command) {
        pattern.set_cell(command, command % 4, static_cast<uint8_t>(0x20 + command), 1,
                         static_cast<uint8_t>(command * 4), command,
                         static_cast<uint8_t>(command * 0x13));
    }
    pattern.set_cell(20, 1, 0xFE, 2, 64);
    pattern.set_cell(21, 2, 0xFC, 0, 65);
    pattern.set_cell(22, 3, 0xFB, 31, 0);
    return pattern;
}

StmLayout basic() {
    StmLayout song;
    song.title = "seed";
    song.samples = {
        {.name = "loop",
         .length = 8,
         .loop_start = 2,
         .loop_end = 6,
         .data = {1, 2, 3, 4, 5, 6, 7, 8}},
        {.name = "silent", .length = 40, .volume = 0},
        {.name = "one", .length = 1},
        {.name = "long loop", .length = 17, .loop_end = 3000, .data = std::vector<uint8_t>(17, 9)}};
    song.patterns = {every_command(), StmPattern{}};
    song.orders = {0, 1, 0, 7};
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    return write_seed_files(argc, argv, {{"basic.stm", write_stm(basic())}});
}
