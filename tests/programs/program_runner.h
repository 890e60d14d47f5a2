// Runs a built program of the toolkit in a folder of the test's choosing and collects what
// it printed and its exit status.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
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
    // Standard output is a terminal, and ProgramRun::out is what the terminal received.
    bool on_terminal = false;
    // Standard error goes to this descriptor instead of being collected.
    int error_descriptor = -1;
    // Seconds after which SIGALRM ends a program that hangs, so that a test fails instead.
    unsigned time_limit = 0;
};

// The folder/name/name layout of the build folder: tunepack/tunepack, tools/make_demo_mods.
inline std::filesystem::path built_program(const std::string& folder, const std::string& name) {
    return std::filesystem::path(TUNEKIT_BINARY_DIR) / folder / name;
}

inline std::string read_text_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A pseudo-terminal whose far side becomes the program's standard output; raw, so that the
// test sees the program's bytes without line-end translation.
class Terminal {
  public:
    explicit Terminal(bool wanted) {
        if (!wanted) return;
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        fcntl(master_, F_SETFD, FD_CLOEXEC);  // the program under test gets only its own side
        far_side_ = ptsname(master_);
        // Held open until the child is gone: a terminal that no one has open reads as its end.
        held_far_side_ = open(far_side_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~Terminal() {
        (void)received();
        if (master_ >= 0) close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // In the child: the terminal as standard output.
    void attach_in_child() const {
        if (far_side_.empty()) return;
        const int descriptor = open(far_side_.c_str(), O_RDWR | O_NOCTTY);
        termios settings{};
        if (descriptor < 0 || tcgetattr(descriptor, &settings) != 0) _exit(127);
        cfmakeraw(&settings);
        tcsetattr(descriptor, TCSANOW, &settings);
        dup2(descriptor, STDOUT_FILENO);
        close(descriptor);
    }
    // In the parent, once the child runs: collects what reaches the terminal until it closes.
    void start_reading() {
        if (far_side_.empty()) return;
        reader_ = std::thread([this] {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = read(master_, buffer, sizeof buffer)) > 0)
                received_.append(buffer, static_cast<std::size_t>(got));
        });
    }
    // Once the child is gone: everything the terminal received.
    std::string received() {
        if (held_far_side_ >= 0) close(held_far_side_);
        held_far_side_ = -1;
        if (reader_.joinable()) reader_.join();
        return received_;
    }

  private:
    int master_ = -1;
    int held_far_side_ = -1;
    std::string far_side_;
    std::thread reader_;
    std::string received_;
};

[[noreturn]] inline void start_in_child(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments,
                                        const std::filesystem::path& folder, const TempDir& capture,
                                        const ProgramSetup& setup, const Terminal& terminal) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (!std::freopen((capture.path() / "out").c_str(), "w", stdout)) _exit(127);
    if (!std::freopen((capture.path() / "err").c_str(), "w", stderr)) _exit(127);
    terminal.attach_in_child();
    if (setup.error_descriptor >= 0) dup2(setup.error_descriptor, STDERR_FILENO);
    // A program a test ends with a signal leaves no core file behind.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (setup.time_limit > 0) alarm(setup.time_limit);  // kept across execv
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

// A program started and not yet waited for; what it printed is collected in `capture`.
inline pid_t start_program(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder, const TempDir& capture,
                           const ProgramSetup& setup, const Terminal& terminal) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) start_in_child(program, arguments, folder, capture, setup, terminal);
    return child;
}

inline ProgramRun run_program(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments,
                              const std::filesystem::path& folder, const ProgramSetup& setup = {}) {
    const TempDir capture;
    Terminal terminal(setup.on_terminal);
    const pid_t child = start_program(program, arguments, folder, capture, setup, terminal);
    terminal.start_reading();
    ProgramRun run;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    run.out = setup.on_terminal ? terminal.received() : read_text_file(capture.path() / "out");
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
