// A program of the toolkit live on a terminal, with keys sent as a user types them: one
// pane of a tmux server of the test's own runs it from a script in the test's folder. The
// script clears the card variables, sets live time, WAV output and the fault counters, and
// notes the terminal's mode before and after ("before", "after"), the program's standard
// error ("err") and its exit status ("status"); then it prints "ended" and stays, so that
// what is typed afterwards shows whether echo is back.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

class LivePane {
  public:
    // `name` keeps the servers of different tests apart; `exports` are further variables
    // ("NAME=value"); `command` is shell text that starts the program, quoted as it needs.
    LivePane(const std::filesystem::path& folder, const std::string& name,
             const std::vector<std::string>& exports, const std::string& command);
    ~LivePane();
    LivePane(const LivePane&) = delete;
    LivePane& operator=(const LivePane&) = delete;

    // Keys as tmux's send-keys names them: "q", "C-c", "x x".
    void send(const std::string& keys) const;
    [[nodiscard]] std::string screen() const;
    bool wait_for_screen(const std::string& text,
                         std::chrono::seconds limit = std::chrono::seconds(30)) const;
    [[nodiscard]] std::string file(const std::string& name) const;
    // Once the program has ended: its exit status, the terminal's mode as it was and echo
    // back on (as test expectations).
    void expect_clean_end(const std::string& status) const;

  private:
    [[nodiscard]] std::string command(const std::string& arguments) const;
    void tmux(const std::string& arguments) const;

    std::filesystem::path folder_;
    std::string socket_;
};

[[nodiscard]] bool tmux_available();
// The text as one word of the shell, whatever it holds.
[[nodiscard]] std::string shell_quoted(const std::string& text);
