// tunetag: loads each module named on the command line, prints its song name and format,
// and gives the file its song name as a file description through the command shell.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "formats/module_formats.h"
#include "modlib/arguments.h"
#include "modlib/loader.h"
#include "modlib/program_frame.h"
#include "tunetag/description.h"

namespace {

// Sample data is never needed: every sample is accepted where it lies.
int16_t accept_sample(std::FILE*, uint32_t, uint32_t, uint32_t, uint16_t) {
    return 1;
}
void forget_sample(int16_t) {}

// The shell named by COMSPEC, or null with one line saying why nothing will be described.
const char* find_shell() {
    const char* shell = std::getenv("COMSPEC");
    if (shell != nullptr && shell[0] != 0) return shell;
    std::fprintf(stderr, "TuneTag: COMSPEC is not set, so no descriptions can be written\n");
    return nullptr;
}

bool describe_file(const char* name, const char* shell) {
    std::printf("Adding description to : %s\n", name);
    InputFile file = open_input(name);
    if (file == nullptr) {
        std::printf("TuneTag Error: Error opening input file\n");
        return false;
    }
    ModulePtr module = load_module_from_file(file.get());
    if (module == nullptr) {
        std::printf("TuneTag Error: %s\n", text_or_null(last_error));
        return false;
    }
    print_song_names(*module);
    if (module->song_name == nullptr || shell == nullptr) return true;
    if (const std::optional<std::string> command =
            describe_command(name, module->song_name.get())) {
        run_shell_command(shell, *command);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    print_banner("TuneTag", "adds file descriptions to music modules");
    expand_arguments(argc, argv, MATCH_ORDINARY_FILES);
    register_all_loaders();
    sample_store_bind(SampleStore{accept_sample, forget_sample});
    if (usage_requested(argc, argv)) {
        std::printf("Usage: TUNETAG <mysong.mod> ...\n");
        std::printf("Adds 4Dos descriptions to your music modules\n\n");
        return EXIT_USAGE;
    }
    const char* shell = find_shell();
    bool all_handled = true;
    for (int i = 1; i < argc; ++i) {
        if (!describe_file(argv[i], shell)) all_handled = false;
    }
    return all_handled ? 0 : EXIT_SOME_FILE_FAILED;
}
