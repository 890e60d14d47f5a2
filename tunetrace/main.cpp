// tunetrace: plays a module without a card and prints the replay routine's tick trace.
#include <cstdio>

#include "formats/module_formats.h"
#include "modlib/loader.h"
#include "songview/module_song_view.h"
#include "songview/trace_file.h"

int main(int argc, char** argv) {
    // An argument beginning with '-' gets the usage text, so a file with such a name has to be
    // given as ./-name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "Usage: tunetrace FILE\n"
                     "Prints the tick trace of the song in FILE on standard output.\n");
        return 255;
    }
    register_all_loaders();
    PlaybackHints hints;
    ModulePtr module = load_module(argv[1], &hints);
    if (module == nullptr) {
        std::fprintf(stderr, "TuneTrace Error: %s\n", last_error != nullptr ? last_error : "?");
        return 1;
    }
    const ModuleSongView song(*module, hints);
    (void)trace_to_file(song.view(), stdout);
    // Trace text may still sit in stdout's buffer; flushing here turns a failed final write into
    // exit status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
