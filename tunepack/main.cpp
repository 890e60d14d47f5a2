// tunepack: converts the modules named on the command line into UNI files in the current
// directory (or the one given with -d).
#include <unistd.h>

#include <cstdio>

#include "formats/module_formats.h"
#include "modlib/command_line.h"
#include "modlib/program_frame.h"
#include "tunepack/convert.h"
#include "tunepack/sample_recorder.h"
#include "tunepack/signal_cleanup.h"

namespace {

constexpr ProgramTexts TEXTS = {
    "TunePack",
    "converts music modules into UNI modules",
    "Usage: TUNEPACK <mysong.mod> ... \n"
    "Converts your modules to .UNI modules\n\n",
    "Options (before the file names):\n"
    "  -d, --output-dir DIR  write the UNI files into DIR instead of the current folder\n"
    "  -k, --keep-going      convert every file even when one fails, then count the failures\n"
    "  -q, --quiet           print errors only\n"
    "  -h, --help            show this text\n"
    "      --version         show the version\n"
    "  --                    end of the options: every later argument is a file name\n",
};

ConvertSettings settings_for(const CommandLine& line) {
    ConvertSettings settings;
    settings.output_folder = line.output_folder;
    settings.quiet = line.quiet;
    // Overwriting the percentage in place only makes sense where someone watches it.
    settings.progress = isatty(STDOUT_FILENO) ? Progress::percentage : Progress::final_line_only;
    return settings;
}

// Without -k the first file that cannot be converted ends the run, as it always has; the
// status tells a script that not everything was converted.
int convert_all(int count, char** list, const CommandLine& line) {
    Converter converter(settings_for(line));
    int converted = 0;
    int failed = 0;
    for (int i = 1; i < count; ++i) {
        if (converter.convert(list[i])) {
            ++converted;
        } else {
            ++failed;
            if (!line.keep_going) return EXIT_SOME_FILE_FAILED;
        }
    }
    if (line.keep_going && !line.quiet) std::printf("%d converted, %d failed\n", converted, failed);
    return failed == 0 ? 0 : EXIT_SOME_FILE_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine line = read_command_line(argc, argv, OptionSet::converter);
    if (const std::optional<int> status = answer_without_files(line, TEXTS)) return *status;
    if (!line.quiet) print_banner(TEXTS);
    expand_names(line, argc, argv);
    register_all_loaders();
    sample_store_bind(recorder_store());
    remove_temporary_on_signals();
    return convert_all(argc, argv, line);
}
