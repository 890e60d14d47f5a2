// What both module programs share around their own work: the banner, the decision to show
// the usage text, and the two lines that name a loaded song.
#pragma once

#include <cstdio>
#include <memory>

#include "modlib/module.h"

// One line naming the program, its version and what it does, a contact line, an empty line.
void print_banner(const char* program, const char* purpose);

// True when the usage text is due: no file named, or a first argument that asks for it.
[[nodiscard]] bool usage_requested(int count, char** list);

// "Songname: ...", "Modtype : ..."; a missing text shows as "(null)".
void print_song_names(const Module& module);

struct InputCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, InputCloser>;

// The module file opened for binary reading, or null. Loaders seek around in their file,
// so only a plain file will do (a directory, for one, opens for reading on this host but
// reads as nothing).
[[nodiscard]] InputFile open_input(const char* name);

// The text, or "(null)" for none, as the messages show a missing text.
[[nodiscard]] const char* text_or_null(const char* text);

// Status when the usage text was printed; 1 when any file failed, 0 when all were handled.
inline constexpr int EXIT_USAGE = 255;
inline constexpr int EXIT_SOME_FILE_FAILED = 1;
