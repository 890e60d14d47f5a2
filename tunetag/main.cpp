// tunetag: loads each module named on the command line, prints its song name and format,
// and gives the file its song name as a file description through the command shell.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "formats/module_formats.h"
#include "modlib/command_line.h"
#include "modlib/loader.h"
#include "modlib/program_frame.h"
#include "tunetag/description.h"

namespace {

constexpr ProgramTexts TEXTS = {
    "TuneTag",
    "adds file descriptions to music modules",
    "Usage: TUNETAG <mysong.mod> ...\n"
    "Adds 4Dos descriptions to your music modules\n\n",
    "Options (before the file names):\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n"
    "  --             end of the options: every later argument is a file name\n",
};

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

void say_not_described(const char* name, const std::string& reason) {
    print_file_problem(TEXTS.name, "did not describe", name, reason);
}

// False only when the shell could not be started; a file that needs no description, or
// cannot have one, says why and is not a failure.
bool describe(const char* name, const char* song_name, const char* shell) {
    if (song_name == nullptr) {
        say_not_described(name, "it has no song name");
        return true;
    }
    const std::optional<std::string> command = describe_command(name, song_name);
    if (!command) {
        say_not_described(name, *file_name_problem(name));
        return true;
    }
    if (const int error = run_shell_command(shell, *command)) {
        say_not_described(name, "the shell " + visible_text(shell) +
                                    " could not be started: " + std::strerror(error));
        return false;
    }
    return true;
}

bool describe_file(const char* name, const char* shell) {
    std::printf("Adding description to : %s\n", visible_text(name).c_str());
    const OpenedInput input = open_input(name);
    if (input.file == nullptr) {
        std::printf("TuneTag Error: Error opening input file\n");
        print_file_problem(TEXTS.name, "cannot read", name, input.problem);
        return false;
    }
    ModulePtr module = load_module_from_file(input.file.get());
    if (module == nullptr) {
        std::printf("TuneTag Error: %s\n", text_or_null(last_error));
        print_file_problem(TEXTS.name, "cannot load", name, "");
        return false;
    }
    print_song_names(*module);
    return shell == nullptr || describe(name, module->song_name.get(), shell);
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine line = read_command_line(argc, argv, OptionSet::common);
    if (const std::optional<int> status = answer_without_files(line, TEXTS)) return *status;
    print_banner(TEXTS);
    expand_names(line, argc, argv);
    register_all_loaders();
    sample_store_bind(SampleStore{accept_sample, forget_sample});
    const char* shell = find_shell();
    bool all_handled = true;
    for (int i = 1; i < argc; ++i) {
        if (!describe_file(argv[i], shell)) all_handled = false;
    }
    return all_handled ? 0 : EXIT_SOME_FILE_FAILED;
}
