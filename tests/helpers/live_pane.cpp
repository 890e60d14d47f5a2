/*
 * Runs a program in a detached tmux session and watches it from outside. The constructor writes a
 * script and starts it; keys go in through tmux, and results come back as captured screen text or
 * as files the script leaves in the folder. The program runs at its own pace, so the waiting
 * methods poll until a condition holds or a limit passes. The destructor kills the server and the
 * session with it.
 */
#include "helpers/live_pane.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "helpers/test_files.h"

namespace {

using namespace std::chrono_literals;

// When the pipe cannot be opened the result is empty, the same as for a command that prints
// nothing.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        pclose(pipe);
    }
    return out;
}

template <typename Condition>
bool wait_until(Condition condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds succeeds whatever the
    // limit.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

}  // namespace

// The process id in the socket name keeps simultaneous runs of the same test on separate servers.
LivePane::LivePane(const std::filesystem::path& folder, const std::string& name,
                   const std::vector<std::string>& exports, const std::string& command)
    : folder_(folder), socket_("tunekit-" + name + "-" + std::to_string(getpid())) {
    const std::filesystem::path script = folder_ / "run.sh";
    std::ofstream out(script.string());
    out << "cd " << shell_quoted(folder_.string()) << "\n"
        << "unset TUNEKIT_KEYS TUNEKIT_CARDS TUNEKIT_SB TUNEKIT_GUS TUNEKIT_EMS BLASTER ULTRASND\n"
        << "export TUNEKIT_TIME=live TUNEKIT_AUDIO=wav TUNEKIT_FAULTS=1";
    for (const std::string& variable : exports) out << " " << shell_quoted(variable);
    // A trap that runs a command is reset in child processes, while an ignored signal would stay
    // ignored there, so Ctrl-C still acts on the program. The status is written under another name
    // and then moved, so whoever sees the file finds it complete.
    out << "\n"
        << "trap true INT\n"  // the script lives on; Ctrl-C is the program's business
        << "stty -g > before\n"
        << command << " 2> err\n"
        << "status=$?\n"
        << "stty -g > after\n"
        << "echo $status > status.tmp && mv status.tmp status\n"
        << "echo ended\n"
        << "exec sleep 120\n";
    // Closed before tmux starts, so that bash reads the whole script from disk.
    out.close();
    tmux("new-session -d -x 120 -y 30 " + shell_quoted("bash " + script.string()));
}

LivePane::~LivePane() {
    tmux("kill-server");
}

void LivePane::send(const std::string& keys) const {
    tmux("send-keys -t 0 " + keys);
}

std::string LivePane::screen() const {
    return output_of(command("capture-pane -p -t 0"));
}

bool LivePane::wait_for_screen(const std::string& text, std::chrono::seconds limit) const {
    return wait_until([&] { return screen().find(text) != std::string::npos; }, limit);
}

std::string LivePane::file(const std::string& name) const {
    const std::vector<uint8_t> bytes = read_file(folder_ / name);
    return {bytes.begin(), bytes.end()};
}

void LivePane::expect_clean_end(const std::string& status) const {
    // The script writes the status after both terminal modes, so once it exists the other files
    // are there to read.
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(folder_ / "status"); }, 30s))
        << screen();
    EXPECT_EQ(file("status"), status);
    // Two empty files would compare equal below, so the first must be shown to hold something.
    EXPECT_FALSE(file("before").empty());
    EXPECT_EQ(file("after"), file("before"));
    // Echo is back: what is typed now shows up again.
    ASSERT_TRUE(wait_for_screen("ended"));
    // The sleep at the script's end reads no input, so this text can appear only if the terminal
    // echoes it.
    send("echo-is-back");
    EXPECT_TRUE(wait_for_screen("echo-is-back", 10s)) << screen();
}

std::string LivePane::command(const std::string& arguments) const {
    return "tmux -L " + socket_ + " " + arguments + " 2>/dev/null";
}

void LivePane::tmux(const std::string& arguments) const {
    if (std::system(command(arguments).c_str()) != 0) return;  // checked by what follows
}

bool tmux_available() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so each one closes the word, adds an
    // escaped quote and opens the word again.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
