// What both module programs share around their own work: the banner, the answers to a
// command line that names no file, the two lines that name a loaded song, opening a module
// file, and the line on standard error that says why a file failed.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "modlib/command_line.h"
#include "modlib/module.h"

// How a module program presents itself.
struct ProgramTexts {
    const char* name;     // as in its messages: "TunePack"
    const char* purpose;  // the banner's description
    const char* usage;    // the usage lines, each with its line end, then an empty line
    const char* options;  // the options, one per line
};

// One line naming the program, its version and what it does, a contact line, an empty line.
void print_banner(const ProgramTexts& texts);

// The usage text, help, the version or the complaint about an option, as the command line
// asks; the exit status then, or nothing when the files are to be handled.
[[nodiscard]] std::optional<int> answer_without_files(const CommandLine& line,
                                                      const ProgramTexts& texts);

// "Songname: ...", "Modtype : ..."; a missing text shows as "(null)", control characters
// as "?".
void print_song_names(const Module& module);

// The text with every control character (below 32, and 127) shown as "?", so that no text
// taken from a file or a file name can move the cursor or send the terminal a command.
[[nodiscard]] std::string visible_text(const char* text);

// "<program>: <what> <file>: <reason>" on standard error, after what went to standard
// output so far; without ": <reason>" when the reason is empty.
void print_file_problem(const char* program, const char* what, const char* file,
                        const std::string& reason);

struct InputCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, InputCloser>;

struct OpenedInput {
    InputFile file;       // null when the file cannot be read
    std::string problem;  // then why not
};

// The module file opened for binary reading. Loaders seek around in their file, so only a
// plain file will do (a directory, for one, opens for reading on this host but reads as
// nothing), and the check comes before anything can wait for a FIFO's writer.
[[nodiscard]] OpenedInput open_input(const char* name);

// The text, or "(null)" for none, as the messages show a missing text.
[[nodiscard]] const char* text_or_null(const char* text);

// Status when the usage text was printed or an option refused; 1 when any file failed, 0
// when all were handled.
inline constexpr int EXIT_USAGE = 255;
inline constexpr int EXIT_SOME_FILE_FAILED = 1;
