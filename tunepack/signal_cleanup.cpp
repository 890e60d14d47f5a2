#include "tunepack/signal_cleanup.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

char temporary_path[PATH_MAX];
volatile sig_atomic_t temporary_registered = 0;
sigset_t taken_over;

// Signals whose default action does not end the program, the two no handler can take, and
// the debugger's breakpoint trap.
bool is_left_alone(int number) {
    switch (number) {
        case SIGKILL:
        case SIGSTOP:
        case SIGCHLD:
        case SIGCONT:
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU:
        case SIGURG:
        case SIGWINCH:
        case SIGTRAP:
            return true;
        default:
            return false;
    }
}

// A fault raised by the instruction itself comes back when the instruction runs again;
// every other signal has to be sent again.
bool comes_back_by_itself(int number, const siginfo_t* info) {
    const bool fault =
        number == SIGSEGV || number == SIGBUS || number == SIGFPE || number == SIGILL;
    return fault && info->si_code > 0;
}

// The action was reset to the default on entry, so the signal then ends the program as it
// would have without this handler.
void on_ending_signal(int number, siginfo_t* info, void*) {
    if (temporary_registered != 0) unlink(temporary_path);
    temporary_registered = 0;
    if (!comes_back_by_itself(number, info)) raise(number);
}

bool has_default_action(int number) {
    struct sigaction current {};
    return sigaction(number, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == SIG_DFL;
}

}  // namespace

void remove_temporary_on_signals() {
    sigemptyset(&taken_over);
    for (int number = 1; number < NSIG; ++number) {
        if (!is_left_alone(number) && has_default_action(number)) sigaddset(&taken_over, number);
    }
    struct sigaction action {};
    action.sa_sigaction = on_ending_signal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    action.sa_mask = taken_over;  // one handler at a time
    for (int number = 1; number < NSIG; ++number) {
        if (sigismember(&taken_over, number) == 1 && sigaction(number, &action, nullptr) != 0)
            sigdelset(&taken_over, number);
    }
}

void set_temporary_to_remove(const char* path) {
    temporary_registered = 0;
    if (path == nullptr || std::strlen(path) >= sizeof temporary_path) return;
    std::strcpy(temporary_path, path);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporary_registered = 1;
}

SignalsHeld::SignalsHeld() {
    sigprocmask(SIG_BLOCK, &taken_over, &saved_);
}

SignalsHeld::~SignalsHeld() {
    sigprocmask(SIG_SETMASK, &saved_, nullptr);
}
