// Generated seeds for fuzz_xm: small files that reach every part of the XM loader.
#include "fixtures/xm_writer.h"
#include "fuzz/seed_files.h"

namespace {

// One row per volume-column form and per effect.
XmPattern every_form(uint16_t rows) {
    XmPattern pattern{.rows = rows};
    for (uint16_t row = 0; row < rows; ++row) {
        // Effects 0 to 35 are the digits and then the letters A to Z. The 64-row pattern reaches
        // them all and starts again at row 36; the 32-row one stops at 31.
        const auto effect = static_cast<uint8_t>(row % 36);
        // Every third row holds note 97, key off. The volume byte climbs by 8 from 0x10, reaches
        // 0xF8 on row 29 and wraps to 0 on row 30, so 32 rows pass through each command range of
        // the column. The parameter wraps too: row 52 gives 260, stored as 4.
        pattern.entries.push_back(
            {.row = row,
             .channel = static_cast<uint8_t>(row % 4),
             .cell = {.note = static_cast<uint8_t>(row % 3 == 0 ? 97 : 1 + row % 96),
                      .instrument = static_cast<uint8_t>(row % 2),
                      .volume = static_cast<uint8_t>(0x10 + row * 8),
                      .effect = effect,
                      .parameter = static_cast<uint8_t>(row * 5)}});
    }
    return pattern;
}

XmInstrument enveloped() {
    XmInstrument instrument{.name = "env"};
    // Lengths and loops are in bytes here, also for the second sample, whose type 0x12 joins the
    // 16-bit flag 0x10 with the ping-pong loop 2: its 8 bytes are 4 values.
    instrument.samples = {
        {.name = "loop",
         .length = 8,
         .loop_start = 2,
         .loop_length = 4,
         .finetune = -16,
         .type = 1,
         .relative_note = 12,
         .data = {1, 1, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {.name = "wide bounce",
         .length = 8,
         .loop_start = 2,
         .loop_length = 4,
         .type = 0x12,
         .data = {0, 1, 0, 1, 0, 0xFF, 0, 0xFF}},
    };
    // Notes all pick the second sample, index 1; the first is stored but no note selects it.
    instrument.note_to_sample.fill(1);
    // Type 7 switches on the envelope, its sustain and its loop; type 1 of the panning envelope is
    // the envelope alone.
    instrument.volume = {.points = {{0, 64}, {8, 40}, {16, 10}, {32, 0}},
                         .sustain = 1,
                         .loop_start = 1,
                         .loop_end = 2,
                         .type = 7};
    instrument.panning = {.points = {{0, 32}, {20, 60}}, .type = 1};
    instrument.fadeout = 512;
    return instrument;
}

XmSong basic() {
    XmSong song;
    song.name = "seed";
    song.orders = {0, 1, 0};
    song.patterns = {every_form(64), every_form(32)};
    song.instruments = {enveloped(), {.name = "empty"}};
    return song;
}

XmSong odd_sizes() {
    XmSong song = basic();
    // The sizes set here differ from the usual ones (276 for the song header, 9 for a pattern
    // header, 263 for an instrument with samples, 40 for a sample header), so a reader has to go
    // by the stored sizes to find the next block. The 29 is the short form of an instrument
    // without samples.
    song.header_size = 280;
    song.patterns[0].header_length = 10;
    song.patterns.push_back({.rows = 16, .no_data = true});
    song.orders = {2, 1, 0};
    song.instruments[0].header_size = 243;
    song.instruments[0].sample_header_size = 44;
    song.instruments[1].header_size = 29;
    song.instruments.push_back({.name = "big", .header_size = 263});
    return song;
}

XmSong wide_and_long() {
    XmSong song = basic();
    song.channels = 34;
    // Channels count from 0, so 33 is the last of the 34.
    song.patterns[1].entries.push_back({.row = 5, .channel = 33, .cell = {.note = 50}});
    song.orders.assign(256, 1);
    // The stated length exceeds the 256 orders assigned above.
    song.song_length = 300;
    return song;
}

XmSong missing_patterns() {
    XmSong song = basic();
    // Only patterns 0 and 1 exist; order 3 stands between them, so a valid position follows the
    // missing one.
    song.orders = {0, 3, 1};
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    return write_seed_files(argc, argv,
                            {{"basic.xm", write_xm(basic())},
                             {"odd_sizes.xm", write_xm(odd_sizes())},
                             {"wide_and_long.xm", write_xm(wide_and_long())},
                             {"missing_patterns.xm", write_xm(missing_patterns())}});
}
