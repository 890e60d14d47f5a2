// The program's life on DOS: static constructors, main with the words of its command line,
// the exit routines, and Ctrl-Break.
// Every way out runs the exit routines, so the vectors and the timer the program took over
// are given back even when it is stopped by Ctrl-Break.
#include "platform/dos/environment.h"
#include "platform/dos/keys.h"
#include "platform/dos/real_mode.h"
#include "platform/platform.h"

int main(int argc, char** argv);

extern "C" {
// The static constructors, gathered by the linker script.
using Constructor = void (*)();
extern const Constructor __init_array_start[];
extern const Constructor __init_array_end[];
[[noreturn]] void runtime_start();
}

namespace {

constexpr uint8_t MAX_EXIT_ROUTINES = 8;
constexpr uint8_t BREAK_VECTOR = 0x23;
constexpr uint8_t BREAK_STATUS = 130;  // as the host build ends on Ctrl-C

struct ExitRoutines {
    void (*routines[MAX_EXIT_ROUTINES])() = {};
    uint8_t count = 0;
    bool done = false;
};

ExitRoutines exit_routines;
BreakHandler break_handler = nullptr;

// The command tail in the PSP: a length byte at 80h, then the text after the program's name.
constexpr uint16_t PSP_COMMAND_TAIL = 0x80;
constexpr uint8_t MAX_ARGUMENTS = 16;
char command_words[128];
char* arguments[MAX_ARGUMENTS + 2];
char program_name[] = "";  // DOS does not pass it in the tail

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Splits the tail at blanks, as a DOS C runtime does for main (without quotes).
int load_arguments() {
    uint8_t length = far_read8(FarPtr{dos_psp_segment, PSP_COMMAND_TAIL});
    if (length > sizeof command_words - 1) length = sizeof command_words - 1;
    for (uint8_t i = 0; i < length; ++i) {
        command_words[i] = static_cast<char>(
            far_read8(FarPtr{dos_psp_segment, static_cast<uint16_t>(PSP_COMMAND_TAIL + 1 + i)}));
        if (command_words[i] == '\r') length = i;
    }
    command_words[length] = '\0';
    int count = 0;
    arguments[count++] = program_name;
    for (char* at = command_words; *at != '\0' && count <= MAX_ARGUMENTS;) {
        while (is_blank(*at)) *at++ = '\0';
        if (*at == '\0') break;
        arguments[count++] = at;
        while (*at != '\0' && !is_blank(*at)) ++at;
    }
    arguments[count] = nullptr;
    return count;
}

// Last registered, first run, like atexit.
void run_exit_routines() {
    if (exit_routines.done) return;
    exit_routines.done = true;
    while (exit_routines.count > 0) exit_routines.routines[--exit_routines.count]();
}

// DOS raises interrupt 23h on Ctrl-Break; returning from it with IRET continues the program.
void on_break() {
    if (break_handler != nullptr && break_handler()) return;
    program_exit(BREAK_STATUS);
}

void run_constructors() {
    for (const Constructor* c = __init_array_start; c != __init_array_end; ++c) (*c)();
}

}  // namespace

RealRegisters near_registers(uint16_t ax) {
    RealRegisters r{};
    r.ax = ax;
    r.ds = data_segment();
    r.es = r.ds;
    return r;
}

uint16_t code_segment() {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

uint16_t data_segment() {
    uint16_t segment;
    asm("movw %%ds, %0" : "=r"(segment));
    return segment;
}

void program_exit(uint8_t status) {
    run_exit_routines();
    RealRegisters r = near_registers(static_cast<uint16_t>(0x4C00 | status));
    real_int21(&r);
    __builtin_unreachable();
}

void exit_routine_add(void (*routine)()) {
    if (exit_routines.count < MAX_EXIT_ROUTINES) {
        exit_routines.routines[exit_routines.count++] = routine;
    }
}

void break_handler_set(BreakHandler handler) {
    break_handler = handler;
}

// Called by the startup code once the segments, the stack and .bss are set up.
void runtime_start() {
    // DOS puts back the program's own interrupt 23h vector when it ends.
    vector_set(BREAK_VECTOR, vector_entry(on_break));
    environment_load();
    keys_load();
    run_constructors();
    int count = load_arguments();
    program_exit(static_cast<uint8_t>(main(count, arguments)));
}
