// Generated seeds for fuzz_mtm: small files that reach every part of the MultiTracker loader.
#include "fixtures/mtm_writer.h"
#include "fuzz/seed_files.h"

namespace {

// One row per effect number, with notes and instruments around them.
MtmTrack every_effect() {
    // Rows that are not set below stay zero. The loop fills the even rows 0 to 30, with the
    // argument repeating the effect number in both halves: effect 10 gets 0xAA.
    MtmTrack track{};
    for (uint8_t effect = 0; effect < 16; ++effect) {
        mtm_set_row(track, effect * 2, static_cast<uint8_t>(effect + 12), effect % 3, effect,
                    static_cast<uint8_t>(effect * 0x11));
    }
    mtm_set_row(track, 40, 0, 0, 10, 0x35);
    // Instrument 63 is far beyond the three samples of the song.
    mtm_set_row(track, 41, 63, 63, 0, 0);
    return track;
}

MtmLayout basic() {
    MtmLayout song;
    song.title = "seed";
    song.samples = {{.name = "byte", .length = 8, .loop_start = 2, .loop_end = 8, .finetune = 3},
                    {.name = "word",
                     .length = 8,
                     .loop_start = 0,
                     .loop_end = 6,
                     .finetune = 12,
                     .attributes = 1},
                    {.name = "empty"}};  // two samples would make byte 30 read as Scream Tracker 2
    song.tracks = {every_effect(), MtmTrack{}};
    // Track numbers count from 1 and 0 means an empty track, so 1 and 2 name the two tracks above.
    song.patterns = {{1, 2, 0, 1}, {2, 1, 1, 0}};
    song.orders = {0, 1, 1, 0};
    // The index of the last order, not their number: four orders give 3.
    song.last_position = 3;
    song.comment = "a short comment";
    // The first 8 bytes belong to "byte" and the other 8 to "word", so the total must match the
    // two lengths.
    song.sample_data = {1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 0, 2, 0, 3, 0, 4};
    return song;
}

MtmLayout wide() {
    MtmLayout song = basic();
    // The channel count and the pattern width change together: each pattern lists 32 track
    // numbers, all 1 in the first and all 2 in the second.
    song.channel_count = 32;
    for (uint8_t c = 0; c < 32; ++c) song.panning[c] = static_cast<uint8_t>(c % 16);
    song.patterns = {std::vector<uint16_t>(32, 1), std::vector<uint16_t>(32, 2)};
    return song;
}

MtmLayout out_of_range() {
    MtmLayout song = basic();
    // Only two tracks and one pattern exist, so tracks 7 and 300 and orders 5 and 9 point at
    // nothing. The last position of 200 is likewise far past the four orders.
    song.patterns = {{7, 300, 1, 2}};
    song.orders = {0, 5, 0, 9};
    song.last_position = 200;
    // Finetune 0x2F does not fit in 4 bits, and the second sample's loop ends at 3, before its
    // start at 7.
    song.samples[0].finetune = 0x2F;
    song.samples[1].loop_start = 7;
    song.samples[1].loop_end = 3;
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    return write_seed_files(argc, argv,
                            {{"basic.mtm", write_mtm(basic())},
                             {"wide.mtm", write_mtm(wide())},
                             {"out_of_range.mtm", write_mtm(out_of_range())}});
}
