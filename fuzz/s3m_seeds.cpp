// Generated seeds for fuzz_s3m: small files that reach every part of the S3M loader.
#include "fixtures/s3m_writer.h"
#include "fuzz/seed_files.h"

namespace {

// One row per command letter, with notes, instruments and volumes around them.
S3mPattern every_command() {
    S3mPattern pattern;
    // Commands 1 to 24 stand for A to X, and each goes on the row of its own number, leaving row 0
    // empty. Command 19 lands on row 19, channel 3, with note 0x37, volume 38 and info 133. The
    // remainder by 12 keeps the note's low nibble a valid semitone, and the largest info, 24 * 7 =
    // 168, still fits a byte.
    for (uint8_t command = 1; command <= 24; ++command) {
        pattern.entries.push_back(
            {.row = command,
             .channel = static_cast<uint8_t>(command % 4),
             .note_instrument = {{static_cast<uint8_t>(0x30 + command % 12), 1}},
             .volume = static_cast<uint8_t>(command * 2),
             .command_info = {{command, static_cast<uint8_t>(command * 7)}}});
    }
    // Note 254 is a note cut; it comes with a volume but no command.
    pattern.entries.push_back(
        {.row = 30, .channel = 1, .note_instrument = {{254, 0}}, .volume = 10});
    pattern.entries.push_back({.row = 31, .channel = 2, .command_info = {{19, 0xB3}}});
    return pattern;
}

S3mSong basic() {
    S3mSong song;
    song.title = "seed";
    // The 0 behind the end marker 255 is stored but lies outside the song.
    song.orders = {0, 254, 1, 255, 0};
    // Flag 1 marks a loop and flag 4 a 16-bit sample. Length counts sample values, so the second
    // instrument's 4 needs 8 bytes.
    song.instruments = {
        {.name = "byte",
         .length = 8,
         .loop_start = 2,
         .loop_end = 6,
         .flags = 1,
         .data = {1, 2, 3, 4, 5, 6, 7, 8}},
        {.name = "word", .length = 4, .flags = 4, .c2spd = 22050, .data = {0, 1, 0, 2, 0, 3, 0, 4}},
    };
    song.patterns = {every_command(), {.entries = {{.row = 63, .channel = 3, .volume = 64}}}};
    return song;
}

S3mSong panned() {
    S3mSong song = basic();
    song.sample_format = 1;
    // Channels 0 to 19 get settings within 0..15 (0, 5, 10, 15, 4 and so on); channels 20 to 31
    // get 36 to 47, outside that range.
    for (uint8_t f = 0; f < 32; ++f)
        song.channel_settings[f] = static_cast<uint8_t>(f < 20 ? (f * 5) % 16 : 16 + f);
    std::array<uint8_t, 32> panning{};
    // Bit 0x20 marks a panning byte as set. Even channels carry it (18 gives 0x22); odd ones, at
    // most 31, leave it clear.
    for (uint8_t f = 0; f < 32; ++f)
        panning[f] = static_cast<uint8_t>(f % 2 == 0 ? 0x20 | f % 16 : f);
    song.panning = panning;
    return song;
}

S3mSong short_patterns() {
    S3mSong song = basic();
    song.patterns[0].row_ends = 10;
    song.patterns[0].length_counts_itself = true;
    song.patterns[1].row_ends = 3;
    song.patterns.push_back({.absent = true});
    // Index 2 is the absent pattern appended above, so the song opens on it.
    song.orders = {2, 0, 1};
    song.instruments.push_back({.name = "adlib", .length = 5, .signature = "SCRI"});
    song.instruments.push_back({.absent = true});
    return song;
}

S3mSong long_order_list() {
    S3mSong song = basic();
    // 300 entries are more than a one-byte count or a 256-entry table can hold.
    song.orders.assign(300, 1);
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    return write_seed_files(argc, argv,
                            {{"basic.s3m", write_s3m(basic())},
                             {"panned.s3m", write_s3m(panned())},
                             {"short_patterns.s3m", write_s3m(short_patterns())},
                             {"long_order_list.s3m", write_s3m(long_order_list())}});
}
