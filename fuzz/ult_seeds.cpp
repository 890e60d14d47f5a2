// Generated seeds for fuzz_ult: small files of every version that reach every part of the
// Ultra Tracker loader.
#include "fixtures/ult_writer.h"
#include "fuzz/seed_files.h"

namespace {

// Plain events with every effect, then a repeat that runs past the last row.
std::vector<uint8_t> every_effect() {
    std::vector<uint8_t> track;
    for (uint8_t e = 0; e < 16; ++e) {
        const std::vector<uint8_t> event = ult_event(
            {static_cast<uint8_t>(e + 1), 1, static_cast<uint8_t>(e << 4 | (15 - e)), 0x21, 0x12});
        track.insert(track.end(), event.begin(), event.end());
    }
    const std::vector<uint8_t> rest = ult_repeat(60, {30, 2, 0xBC, 0x80, 0x11});
    track.insert(track.end(), rest.begin(), rest.end());
    return track;
}

UltSong song(char version) {
    UltSong song;
    song.version = version;
    song.title = "seed";
    song.comment_lines = {"a comment line"};
    song.samples = {{"loop", 2, 6, 0, 8, 255, 8, 8363}, {"wide", 4, 8, 8, 12, 64, 4 | 8, 22050}};
    song.orders = {0, 1, 0, 5};
    song.channels = 2;
    song.patterns = 2;
    song.panning = {0x0F, 0x03};
    song.tracks = {every_effect(), ult_empty_track(), ult_empty_track(), ult_empty_track()};
    song.sample_data.assign(16, 0x40);
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<SeedFile> seeds;
    for (char version : {'1', '2', '3', '4'}) {
        seeds.push_back({std::string("v") + version + ".ult", write_ult(song(version))});
    }
    return write_seed_files(argc, argv, seeds);
}
