// The description command: "describe <file> "<song name>"" run through the command shell
// named by COMSPEC, which attaches the song name to the file.
#pragma once

#include <optional>
#include <string>

// The command text for the file as named on the command line, or nothing when the file
// name holds a character the shell would treat specially. Those characters are dropped
// from the song name; a file name with a space is put in double quotes.
[[nodiscard]] std::optional<std::string> describe_command(const std::string& file_name,
                                                          const std::string& song_name);

// Starts the shell itself (no other shell in between) as: shell "/C" command, searched
// along the path when it has no directory, and waits for it. Its outcome is not ours.
void run_shell_command(const char* shell, const std::string& command);
