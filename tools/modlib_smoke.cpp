// A short run of the module library on its own: build a track, measure it, and show that
// an unknown file is refused with the library's own words.
#include <cstdio>

#include "modlib/loader.h"

int main() {
    if (!track_writer_init()) return 1;
    track_reset();
    for (int row = 0; row < 64; ++row) {
        if (row % 16 == 0) track_put_note(48);
        track_end_row();
    }
    const Track track = track_finish();
    track_writer_free();
    std::printf("A 64-row track with four notes encodes in %u bytes.\n", track_length(track.data()));

    std::FILE* file = std::tmpfile();
    if (file == nullptr) return 1;
    std::fputs("not a module", file);
    std::rewind(file);
    ModulePtr module = load_module_from_file(file);
    std::printf("Loading a text file: %s\n", module ? "loaded" : last_error);
    std::fclose(file);
    return module ? 1 : 0;
}
