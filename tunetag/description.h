// The description command: "describe <file> "<song name>"" run through the command shell
// named by COMSPEC, which attaches the song name to the file.
#pragma once

#include <optional>
#include <string>

// Why a file of this name cannot be named in a command, or nothing when it can: a
// character the shell would take as syntax, or a control character, which could end the
// command line early or start another one.
[[nodiscard]] std::optional<std::string> file_name_problem(const std::string& file_name);

// The command text for the file as named on the command line, or nothing when
// file_name_problem finds a problem. The shell's special characters and every control
// character are left out of the song name; a file name with a space is put in double quotes.
[[nodiscard]] std::optional<std::string> describe_command(const std::string& file_name,
                                                          const std::string& song_name);

// Starts the shell itself (no other shell in between) as: shell "/C" command, searched
// along the path when it has no directory, and waits for it. Its exit status is not ours;
// the result is 0 when it was started, otherwise the system's error number.
[[nodiscard]] int run_shell_command(const char* shell, const std::string& command);
