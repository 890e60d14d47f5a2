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

std::string quoted_if_spaced(const std::string& name) {
    return name.find_first_of(" \t") == std::string::npos ? name : "\"" + name + "\"";
}

}  // namespace

std::optional<std::string> describe_command(const std::string& file_name,
                                            const std::string& song_name) {
    for (const char c : file_name) {
        if (is_shell_special(c)) return std::nullopt;
    }
    std::string cleaned;
    for (const char c : song_name) {
        if (!is_shell_special(c)) cleaned += c;
    }
    return "describe " + quoted_if_spaced(file_name) + " \"" + cleaned + "\"";
}

void run_shell_command(const char* shell, const std::string& command) {
    std::string switch_text = "/C";
    std::string command_text = command;
    std::string shell_name = shell;
    char* arguments[] = {shell_name.data(), switch_text.data(), command_text.data(), nullptr};
    // What this program printed so far comes before anything the shell prints.
    std::fflush(stdout);
    pid_t child = 0;
    if (posix_spawnp(&child, shell, nullptr, nullptr, arguments, environ) != 0) return;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}
