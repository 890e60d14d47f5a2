// The module programs' options. They come before the file names and are told apart from
// them as typed, before wildcard expansion, so that no matched file name is ever taken for
// an option; "--" ends them.
#pragma once

#include <string>
#include <vector>

enum class CommandAction {
    run,         // handle the file names
    usage,       // no file named, or the DOS "/?": the usage text, status 255
    help,        // -h, --help: the usage text, status 0
    version,     // --version
    bad_option,  // an unknown option or one without its value: named, then the usage text
};

// Which options a program takes besides -h, --help, --version and "--".
enum class OptionSet {
    common,
    converter,  // -k/--keep-going, -q/--quiet, -d/--output-dir DIR
};

struct CommandLine {
    CommandAction action = CommandAction::run;
    bool keep_going = false;
    bool quiet = false;
    std::string output_folder;       // empty for the current folder
    std::string complaint;           // for BAD_OPTION: what was wrong, naming the option as typed
    std::vector<std::string> names;  // the file names as typed, not yet expanded
};

[[nodiscard]] CommandLine read_command_line(int count, char** list, OptionSet options);

// Replaces the count and list by entry 0 followed by the names with their wildcards
// expanded (expand_arguments, ordinary files only).
void expand_names(const CommandLine& line, int& count, char**& list);
