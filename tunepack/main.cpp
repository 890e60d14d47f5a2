// tunepack: converts the modules named on the command line into UNI files in the current
// directory.
#include <cstdio>

#include "formats/module_formats.h"
#include "modlib/arguments.h"
#include "modlib/program_frame.h"
#include "tunepack/convert.h"
#include "tunepack/sample_recorder.h"

int main(int argc, char** argv) {
    print_banner("TunePack", "converts music modules into UNI modules");
    expand_arguments(argc, argv, MATCH_ORDINARY_FILES);
    register_all_loaders();
    sample_store_bind(recorder_store());
    if (usage_requested(argc, argv)) {
        std::printf("Usage: TUNEPACK <mysong.mod> ... \n");
        std::printf("Converts your modules to .UNI modules\n\n");
        return EXIT_USAGE;
    }
    // The first file that cannot be converted ends the run; the status tells a script that
    // not everything was converted.
    for (int i = 1; i < argc; ++i) {
        if (!convert_file(argv[i])) return EXIT_SOME_FILE_FAILED;
    }
    return 0;
}
