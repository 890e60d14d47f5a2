#include "modlib/program_frame.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

void print_banner(const char* program, const char* purpose) {
    std::printf("%s %s - %s\n", program, TUNEKIT_VERSION, purpose);
    std::printf("Part of the tunekit toolkit; report problems on its issue tracker.\n\n");
}

bool usage_requested(int count, char** list) {
    if (count < 2) return true;
    // On DOS every first argument beginning with "/" was a switch. Here "/" begins every
    // absolute path, so only "-..." (such as -h or --help) and the DOS "/?" ask for help.
    const char* first = list[1];
    return first[0] == '-' || std::strcmp(first, "/?") == 0;
}

const char* text_or_null(const char* text) {
    return text == nullptr ? "(null)" : text;
}

void print_song_names(const Module& module) {
    std::printf("Songname: %s\nModtype : %s\n", text_or_null(module.song_name.get()),
                text_or_null(module.format_name.get()));
}

namespace {

constexpr std::size_t INPUT_BUFFER_SIZE = 64 * 1024;

}  // namespace

InputFile open_input(const char* name) {
    InputFile file(std::fopen(name, "rb"));
    struct stat status {};
    if (file != nullptr && (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode))) {
        file.reset();
    }
    // Loaders read fields of a few bytes at a time; a larger buffer saves system calls.
    if (file != nullptr) std::setvbuf(file.get(), nullptr, _IOFBF, INPUT_BUFFER_SIZE);
    return file;
}
