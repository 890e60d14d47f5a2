/*
 * Switches a terminal to key-at-a-time mode and turns signals into flags or a restored terminal.
 * The handlers share the statics below with ordinary code: they set break_seen and quit_seen,
 * which take_break_signal and quit_requested read. catch_quit_signals may come before or after a
 * TerminalMode is built, as the constructor leaves its handlers in place and a later call replaces
 * the constructor's.
 */
#include "emu/host/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace emu {

namespace {

// Read by signal handlers, so plain statics set before the handlers are installed.
termios saved_mode;
int saved_fd = -1;
std::atomic<bool> break_seen{false};
std::atomic<bool> catching_break{false};
std::atomic<bool> catching_quit{false};
std::atomic<bool> quit_seen{false};

constexpr int FATAL_SIGNALS[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};
constexpr int QUIT_SIGNALS[] = {SIGTERM, SIGHUP};

bool is_quit_signal(int signal_number) {
    for (int quit : QUIT_SIGNALS)
        if (quit == signal_number) return true;
    return false;
}

void restore_mode() {
    // With saved_fd at -1 there is nothing to restore, so the exit hook does nothing once the
    // destructor has run.
    if (saved_fd >= 0) tcsetattr(saved_fd, TCSANOW, &saved_mode);
}

void restore_and_reraise(int signal_number) {
    restore_mode();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void on_interrupt(int signal_number) {
    if (catching_break.load()) {
        break_seen.store(true);
        return;
    }
    restore_and_reraise(signal_number);
}

void on_quit(int signal_number) {
    // exchange gives the old value: false for the first signal, which only sets the flag, and true
    // for the second.
    if (quit_seen.exchange(true)) restore_and_reraise(signal_number);
}

void install(int signal_number, void (*handler)(int)) {
    // The flags stay zero, without SA_RESTART, so a signal breaks off a blocked read with EINTR
    // and KeyStream::read can check quit_requested.
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

TerminalMode::TerminalMode(int fd) {
    termios mode{};
    if (!isatty(fd) || tcgetattr(fd, &mode) != 0) return;
    saved_mode = mode;
    saved_fd = fd;
    for (int signal_number : FATAL_SIGNALS) {
        if (!(catching_quit.load() && is_quit_signal(signal_number)))
            install(signal_number, restore_and_reraise);
    }
    install(SIGINT, on_interrupt);
    std::atexit(restore_mode);
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    active_ = tcsetattr(fd, TCSANOW, &mode) == 0;
}

TerminalMode::~TerminalMode() {
    if (!active_) return;
    restore_mode();
    saved_fd = -1;
}

void catch_break_signal(bool catching) {
    catching_break.store(catching);
    // Turning catching off leaves the handler installed; Ctrl-C then restores the terminal and
    // ends the process.
    if (catching) install(SIGINT, on_interrupt);
}

void catch_quit_signals() {
    catching_quit.store(true);
    for (int signal_number : QUIT_SIGNALS) install(signal_number, on_quit);
}

bool quit_requested() {
    return quit_seen.load(std::memory_order_relaxed);
}

bool take_break_signal() {
    // Asked at every platform call: a plain load first, the exchange only when set.
    return break_seen.load(std::memory_order_relaxed) && break_seen.exchange(false);
}

}  // namespace emu
