// Generated seeds for fuzz_dsm: small files that reach every part of the DSM loader.
#include "fixtures/dsm_writer.h"
#include "fuzz/seed_files.h"

namespace {

// Every field kind and the special command values on the rows of one pattern.
std::vector<DsmRow> every_entry() {
    std::vector<DsmRow> rows(64);
    for (uint8_t row = 0; row < 64; ++row) {
        // Commands run from 0 to 17 and start again; the argument rises by 4 per row and ends at
        // 252, still within a byte.
        const auto command = std::pair<uint8_t, uint8_t>{static_cast<uint8_t>(row % 18),
                                                         static_cast<uint8_t>(row * 4)};
        rows[row].push_back(
            {static_cast<uint8_t>(row % 4), row, static_cast<uint8_t>(row % 3), {}, command});
        // The second entry sits on the next channel, so the two never share one: row 63 uses
        // channels 3 and 0. Its fourth field runs from 30 to 93.
        rows[row].push_back(
            {static_cast<uint8_t>((row + 1) % 4), {}, {}, static_cast<uint8_t>(row + 30), {}});
    }
    return rows;
}

DsmInstrument instrument(uint16_t flags) {
    DsmInstrument s;
    s.name = "seed";
    s.flags = flags;
    // The loop lies inside the 6 bytes of data.
    s.loop_start = 1;
    s.loop_end = 5;
    s.data.assign(6, 0x11);
    return s;
}

std::vector<uint8_t> song() {
    DsmSong header;
    header.name = "seed";
    // Only patterns 0 and 1 exist, so 3, 254 and 255 name none.
    header.orders = {0, 255, 1, 254, 3};
    // Both counts must follow the block list below, which has two PATT and two INST blocks. The
    // unknown JUNK block comes ahead of SONG.
    header.instrument_count = 2;
    header.pattern_count = 2;
    header.channel_count = 4;
    header.panning = {0x00, 0x40, 0x80, 0xA4};
    return write_dsm({{"JUNK", {1, 2, 3}, {}},
                      {"SONG", dsm_song_body(header), {}},
                      {"PATT", dsm_pattern_body(every_entry()), {}},
                      {"INST", dsm_instrument_body(instrument(3)), {}},
                      {"ANNO", {}, {}},
                      {"PATT", dsm_pattern_body({}), {}},
                      {"INST", dsm_instrument_body(instrument(0)), {}}});
}

}  // namespace

int main(int argc, char** argv) {
    return write_seed_files(argc, argv, {{"song.dsm", song()}});
}
