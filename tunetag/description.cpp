/*
 * Builds the describe command from a file name and a song name, and starts the shell with it. The
 * two names are treated differently: a character the shell would act on makes the file name
 * unusable, since a changed name would no longer mean that file, while in the song name it is
 * dropped.
 */
#include "tunetag/description.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

extern char** environ;

namespace {

constexpr const char* SHELL_SPECIAL = "\"<>|&^%";

bool is_shell_special(char c) {
    return std::string_view(SHELL_SPECIAL).find(c) != std::string_view::npos;
}

bool is_control(char c) {
    // Where char is signed, bytes from 128 up are negative and would pass for control characters
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
}

std::string quoted_if_spaced(const std::string& name) {
    return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

}  // namespace

std::optional<std::string> file_name_problem(const std::string& file_name) {
    for (const char c : file_name) {
        if (is_control(c)) return "its name holds a control character";
        if (is_shell_special(c))
            return std::string("its name holds ") + c + ", which the shell would take as syntax";
    }
    return std::nullopt;
}

std::optional<std::string> describe_command(const std::string& file_name,
                                            const std::string& song_name) {
    if (file_name_problem(file_name)) return std::nullopt;
    std::string cleaned;
    for (const char c : song_name) {
        if (!is_shell_special(c) && !is_control(c)) cleaned += c;
    }
    // For "my song.mod" and the song name A&B the command is: describe "my song.mod" "AB".
    return "describe " + quoted_if_spaced(file_name) + " \"" + cleaned + "\"";
}

int run_shell_command(const char* shell, const std::string& command) {
    // The argument array takes pointers to writable characters, so the texts are copied into
    // strings that live until the shell has been started.
    std::string switch_text = "/C";
    std::string command_text = command;
    std::string shell_name = shell;
    char* arguments[] = {shell_name.data(), switch_text.data(), command_text.data(), nullptr};
    // What this program printed so far comes before anything the shell prints.
    std::fflush(stdout);
    pid_t child = 0;
    if (const int error = posix_spawnp(&child, shell, nullptr, nullptr, arguments, environ))
        return error;
    int status = 0;
    // A signal can interrupt the wait, which is then taken up again.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}
