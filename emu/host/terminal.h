// Puts the controlling terminal into the mode a DOS program's key reads expect: keys
// arrive one at a time, unechoed (Ctrl-C still raises SIGINT). The old mode comes back on
// every way out: destruction, exit(), and the signals that end a process, which restore it
// and then take their usual course.
#pragma once

namespace emu {

class TerminalMode {
  public:
    // Changes nothing when `fd` is not a terminal.
    explicit TerminalMode(int fd);
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;
    ~TerminalMode();

    [[nodiscard]] bool active() const { return active_; }

  private:
    bool active_ = false;
};

// Ctrl-C while a program's break handler is installed: the signal only sets a flag that the
// machine reads at its next platform call, so the handler runs on the program's thread.
void catch_break_signal(bool catching);
// Returns and clears the flag.
[[nodiscard]] bool take_break_signal();

// SIGTERM and SIGHUP: the first one only sets a flag, and from then on the machine's key
// reads give the quit key, so a program ends its own way (playback stopped, files complete,
// terminal restored at exit). A second one ends the process at once, the terminal restored.
void catch_quit_signals();
[[nodiscard]] bool quit_requested();

}  // namespace emu
