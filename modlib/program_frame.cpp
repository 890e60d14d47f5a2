/*
 * Gives the module programs their common frame: banner, usage and version texts, song names,
 * problem reports and the opening of input files. answer_without_files returns an exit status when
 * the command line leaves no files to handle, and nullopt when the program should go on.
 * open_input then yields either a stream or the reason for refusing the name. File names and song
 * texts pass through visible_text before they are printed.
 */
#include "modlib/program_frame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char SHOWN_FOR_CONTROL = '?';
constexpr const char* NOT_A_PLAIN_FILE = "not a plain file";

// Bytes from 128 up are let through, so accented letters survive; tabs and line feeds count as
// control characters.
bool is_control(unsigned char c) {
    return c < 32 || c == 127;
}

void print_usage(std::FILE* out, const ProgramTexts& texts) {
    std::fputs(texts.usage, out);
    std::fputs(texts.options, out);
}

// The problem text is built before close runs, so close cannot alter the errno it was made from.
OpenedInput refused(int descriptor, std::string problem) {
    if (descriptor >= 0) close(descriptor);
    return {nullptr, std::move(problem)};
}

}  // namespace

void print_banner(const ProgramTexts& texts) {
    std::printf("%s %s - %s\n", texts.name, TUNEKIT_VERSION, texts.purpose);
    std::printf("Part of the tunekit toolkit; report problems on its issue tracker.\n\n");
}

std::optional<int> answer_without_files(const CommandLine& line, const ProgramTexts& texts) {
    switch (line.action) {
        case CommandAction::run:
            return std::nullopt;
        case CommandAction::version:
            std::printf("%s %s\n", texts.name, TUNEKIT_VERSION);
            return 0;
        case CommandAction::help:
        case CommandAction::usage:
            print_banner(texts);
            print_usage(stdout, texts);
            return line.action == CommandAction::help ? 0 : EXIT_USAGE;
        // This answer goes to stderr, leaving stdout empty, whereas the help and usage texts go to
        // stdout.
        case CommandAction::bad_option:
            std::fprintf(stderr, "%s: %s\n", texts.name, line.complaint.c_str());
            print_usage(stderr, texts);
            return EXIT_USAGE;
    }
    return EXIT_USAGE;
}

std::string visible_text(const char* text) {
    std::string shown = text;
    for (char& c : shown) {
        if (is_control(static_cast<unsigned char>(c))) c = SHOWN_FOR_CONTROL;
    }
    return shown;
}

void print_song_names(const Module& module) {
    std::printf("Songname: %s\nModtype : %s\n",
                visible_text(text_or_null(module.song_name.get())).c_str(),
                visible_text(text_or_null(module.format_name.get())).c_str());
}

void print_file_problem(const char* program, const char* what, const char* file,
                        const std::string& reason) {
    // Earlier output is buffered; flushing it keeps the message behind it when both streams go to
    // one terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s %s%s%s\n", program, what, visible_text(file).c_str(),
                 reason.empty() ? "" : ": ", reason.c_str());
}

// visible_text builds a string from its argument and so cannot take null.
const char* text_or_null(const char* text) {
    return text == nullptr ? "(null)" : text;
}

OpenedInput open_input(const char* name) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return refused(-1, std::strerror(errno));
    struct stat status {};
    // Asking about the descriptor, not the name, describes the very file that was opened.
    if (fstat(descriptor, &status) != 0) return refused(descriptor, std::strerror(errno));
    // Opening a directory for reading succeeds, so its error text has to be supplied here.
    if (S_ISDIR(status.st_mode)) return refused(descriptor, std::strerror(EISDIR));
    if (!S_ISREG(status.st_mode)) return refused(descriptor, NOT_A_PLAIN_FILE);
    InputFile file(fdopen(descriptor, "rb"));
    // When fdopen fails, the descriptor is still open and refused closes it; otherwise it belongs
    // to the stream.
    if (file == nullptr) return refused(descriptor, std::strerror(errno));
    // Everything is read through the module reader, by position; the stream is only moved
    // by the sample stores, and a buffer would make each move read ahead for nothing.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return {std::move(file), {}};
}
