// Runs a built program of the toolkit in a folder of the test's choosing and collects what
// it printed and its exit status.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "helpers/test_files.h"

struct ProgramRun {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

struct ProgramSetup {
    // Variables to set (a value) or remove (nothing); COMSPEC is removed unless given.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    // Largest file the program may write, in bytes (a full disk, as far as it can tell).
    std::optional<rlim_t> file_size_limit;
};

// The folder/name/name layout of the build folder: tunepack/tunepack, tools/make_demo_mods.
inline std::filesystem::path built_program(const std::string& folder, const std::string& name) {
    return std::filesystem::path(TUNEKIT_BINARY_DIR) / folder / name;
}

inline std::string read_text_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] inline void start_in_child(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments,
                                        const std::filesystem::path& folder, const TempDir& capture,
                                        const ProgramSetup& setup) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (!std::freopen((capture.path() / "out").c_str(), "w", stdout)) _exit(127);
    if (!std::freopen((capture.path() / "err").c_str(), "w", stderr)) _exit(127);
    unsetenv("COMSPEC");
    for (const auto& [name, value] : setup.environment) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    if (setup.file_size_limit) {
        // Writes past the limit then fail with an error instead of ending the program.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

inline ProgramRun run_program(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments,
                              const std::filesystem::path& folder, const ProgramSetup& setup = {}) {
    const TempDir capture;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) start_in_child(program, arguments, folder, capture, setup);
    ProgramRun run;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    run.out = read_text_file(capture.path() / "out");
    run.err = read_text_file(capture.path() / "err");
    return run;
}

// The names in a folder, sorted, hidden ones included.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
