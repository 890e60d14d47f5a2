// What the DOS side of the seam shares between its files: software interrupts with a full
// register block, the program's segments, and the interrupt entry stubs of startup.S.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The registers a DOS, BIOS or EMS call reads and returns; `flags` comes back from the call
// (bit 0 is the carry that DOS sets on failure).
struct RealRegisters {
    uint16_t ax, bx, cx, dx, si, di, ds, es, flags;
};

constexpr uint16_t CARRY_FLAG = 0x0001;
constexpr uint16_t INTERRUPT_FLAG = 0x0200;

extern "C" {
void real_int16(RealRegisters* registers);
void real_int21(RealRegisters* registers);
void real_int67(RealRegisters* registers);

// Set by the startup code: the segment of the program segment prefix.
extern uint16_t dos_psp_segment;

// The interrupt entry stubs: stub i switches to the interrupt stack, saves the registers,
// calls entry_handlers[i] and returns with IRET.
constexpr uint8_t ENTRY_STUB_COUNT = 8;
extern const uint16_t entry_stub_offsets[ENTRY_STUB_COUNT];
extern InterruptHandler entry_handlers[ENTRY_STUB_COUNT];
}

// A register block whose data segments are the program's own, for calls that take near
// pointers in DS or ES.
[[nodiscard]] RealRegisters near_registers(uint16_t ax);

[[nodiscard]] uint16_t code_segment();
[[nodiscard]] uint16_t data_segment();

[[nodiscard]] inline bool failed(const RealRegisters& r) {
    return (r.flags & CARRY_FLAG) != 0;
}

// Runs the exit routines (once) and ends the program with `status`.
[[noreturn]] void program_exit(uint8_t status);

// The BIOS tick count (18.2 a second), read whole.
[[nodiscard]] uint32_t bios_ticks();
