// The machine as the sound half sees it: every port access, interrupt, memory block, file
// and console line goes through these operations and nothing else. The host build forwards
// them to the virtual PC; the DOS build performs them on the real machine.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// A real-mode address. Interrupt vectors, conventional memory blocks and the EMS page frame
// are all named this way, so the same driver code runs on both builds.
struct FarPtr {
    uint16_t segment;
    uint16_t offset;
};

[[nodiscard]] inline uint32_t far_linear(FarPtr p) {
    return (static_cast<uint32_t>(p.segment) << 4) + p.offset;
}

[[nodiscard]] inline FarPtr far_add(FarPtr p, uint32_t bytes) {
    uint32_t linear = far_linear(p) + bytes;
    return FarPtr{static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 15)};
}

using InterruptHandler = void (*)();

// --- I/O ports -------------------------------------------------------------------------------
[[nodiscard]] uint8_t port_in(uint16_t port);
[[nodiscard]] uint16_t port_in_word(uint16_t port);
void port_out(uint16_t port, uint8_t value);
void port_out_word(uint16_t port, uint16_t value);

// --- Interrupts ------------------------------------------------------------------------------
[[nodiscard]] FarPtr vector_get(uint8_t number);
void vector_set(uint8_t number, FarPtr entry);
// The entry address that makes the machine run `handler` when the vector fires.
[[nodiscard]] FarPtr vector_entry(InterruptHandler handler);
// Calls the routine at `entry` as the CPU would for an interrupt (flags pushed, far call),
// as a handler does when it chains to the one it replaced.
void vector_call(FarPtr entry);

// Disables interrupts and returns the previous state for interrupts_restore.
[[nodiscard]] uint16_t interrupts_disable();
void interrupts_restore(uint16_t state);
void interrupts_enable();

// --- Interrupt 67h (EMS driver) --------------------------------------------------------------
struct Registers {
    uint16_t ax, bx, cx, dx, si, di, es;
};
void int67(Registers& registers);

// --- Conventional memory ---------------------------------------------------------------------
// Blocks are whole paragraphs and start at offset 0 of their segment; 0 means failure.
[[nodiscard]] uint16_t dos_alloc(uint32_t bytes);
// Shrinks or grows a block in place; false when it cannot.
[[nodiscard]] bool dos_resize(uint16_t segment, uint32_t bytes);
void dos_free(uint16_t segment);

// Far memory access. The host build keeps conventional memory in one array reached through
// `platform_memory`, so these stay inline in the mixer's inner loop.
#if defined(TUNEKIT_DOS)
#include "dos/far_memory.h"
#else
extern uint8_t* platform_memory;  // 1 MiB + 64 KiB, so segment:offset never leaves it
[[nodiscard]] inline uint8_t far_read8(FarPtr p) {
    return platform_memory[far_linear(p)];
}
[[nodiscard]] inline uint16_t far_read16(FarPtr p) {
    uint32_t a = far_linear(p);
    return static_cast<uint16_t>(platform_memory[a] | (platform_memory[a + 1] << 8));
}
inline void far_write8(FarPtr p, uint8_t v) {
    platform_memory[far_linear(p)] = v;
}
inline void far_write16(FarPtr p, uint16_t v) {
    uint32_t a = far_linear(p);
    platform_memory[a] = static_cast<uint8_t>(v);
    platform_memory[a + 1] = static_cast<uint8_t>(v >> 8);
}
// A run of reads from two segments that stay the same for the run (the DOS side keeps them
// in FS and GS): bytes from the first, words from the second.
inline uint32_t far_run_bases[2] = {0, 0};
inline void far_run_segments(uint16_t byte_segment, uint16_t word_segment) {
    far_run_bases[0] = far_linear(FarPtr{byte_segment, 0});
    far_run_bases[1] = far_linear(FarPtr{word_segment, 0});
}
[[nodiscard]] inline uint8_t far_run_read8(uint16_t offset) {
    return platform_memory[far_run_bases[0] + offset];
}
[[nodiscard]] inline uint16_t far_run_read16(uint16_t offset) {
    const uint32_t a = far_run_bases[1] + offset;
    return static_cast<uint16_t>(platform_memory[a] | (platform_memory[a + 1] << 8));
}
#endif

// --- Files (read only; the sound half never writes files) ------------------------------------
enum class SeekFrom : uint8_t { start, current, end };
// A handle of 0 or more, or -1 when the file cannot be opened.
[[nodiscard]] int16_t file_open(const char* name);
// Return the number of bytes read (short at the end of the file), or -1 on an error.
[[nodiscard]] int32_t file_read(int16_t file, void* buffer, uint16_t count);
[[nodiscard]] int32_t file_read_far(int16_t file, FarPtr buffer, uint16_t count);
// Returns the new position, or -1.
[[nodiscard]] int32_t file_seek(int16_t file, int32_t offset, SeekFrom from);
[[nodiscard]] int32_t file_tell(int16_t file);
void file_close(int16_t file);

// --- Console, environment, keyboard ----------------------------------------------------------
// printf with the formats the programs print: %d %u %ld %lu %s %X %c, with widths and
// precisions such as %4.4s and %02X.
void console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_vprint(const char* format, va_list arguments);
// The same onto the error output (standard error; DOS handle 2), for notes that must not
// mix with what a program prints as its result.
void console_error_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The variable's value, or null when it is not set.
[[nodiscard]] const char* env_get(const char* name);
// Waits for a key and returns its character, without echo.
[[nodiscard]] int key_read();
// The handler runs on Ctrl-Break; returning true lets the program continue.
using BreakHandler = bool (*)();
void break_handler_set(BreakHandler handler);
// Registers a routine to run when the program ends (at most eight).
void exit_routine_add(void (*routine)());

// --- Folders ---------------------------------------------------------------------------------
// The current folder, as a user would name it in a message.
[[nodiscard]] const char* current_folder();
// The folder of the program's installed data files, or null when it has none (a program
// run from its build folder, or on DOS, where data lives beside the program's files).
[[nodiscard]] const char* data_folder();
