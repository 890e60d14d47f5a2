// Interrupt vectors through DOS, the entry stubs behind vector_entry, chaining to a previous
// handler, the interrupt flag, and the EMS driver's interrupt.
#include "platform/dos/real_mode.h"
#include "platform/platform.h"

namespace {

// A far code address in the order the CPU reads it for an indirect far call.
struct FarCode {
    uint16_t offset;
    uint16_t segment;
};

uint16_t flags() {
    uint32_t value;
    asm volatile("pushfl\n\tpopl %0" : "=r"(value));
    return static_cast<uint16_t>(value);
}

[[noreturn]] void out_of_entry_stubs() {
    console_print("Out of interrupt entry stubs\n");
    program_exit(255);
}

}  // namespace

FarPtr vector_get(uint8_t number) {
    RealRegisters r = near_registers(static_cast<uint16_t>(0x3500 | number));
    real_int21(&r);
    return FarPtr{r.es, r.bx};
}

void vector_set(uint8_t number, FarPtr entry) {
    RealRegisters r = near_registers(static_cast<uint16_t>(0x2500 | number));
    r.ds = entry.segment;
    r.dx = entry.offset;
    real_int21(&r);
}

// The same handler always gets the same stub, so a vector can be compared with its entry.
FarPtr vector_entry(InterruptHandler handler) {
    uint8_t free_stub = ENTRY_STUB_COUNT;
    for (uint8_t i = 0; i < ENTRY_STUB_COUNT; ++i) {
        if (entry_handlers[i] == handler) return FarPtr{code_segment(), entry_stub_offsets[i]};
        if (entry_handlers[i] == nullptr && free_stub == ENTRY_STUB_COUNT) free_stub = i;
    }
    if (free_stub == ENTRY_STUB_COUNT) out_of_entry_stubs();
    entry_handlers[free_stub] = handler;
    return FarPtr{code_segment(), entry_stub_offsets[free_stub]};
}

// As the CPU enters an interrupt: flags pushed, then a far call; the routine's IRET takes
// both off. It may be any DOS or BIOS handler, so every register it could touch is given up.
void vector_call(FarPtr entry) {
    FarCode target{entry.offset, entry.segment};
    FarCode* pointer = &target;
    asm volatile(
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "pushfw\n\t"
        "lcallw *(%0)\n\t"
        "popw %%es\n\t"
        "popw %%ds"
        : "+S"(pointer)
        :
        : "eax", "ebx", "ecx", "edx", "edi", "memory", "cc");
}

uint16_t interrupts_disable() {
    uint16_t state = flags();
    asm volatile("cli" ::: "memory");
    return state;
}

void interrupts_restore(uint16_t state) {
    if (state & INTERRUPT_FLAG) interrupts_enable();
}

void interrupts_enable() {
    asm volatile("sti" ::: "memory");
}

void int67(Registers& registers) {
    RealRegisters r = near_registers(registers.ax);
    r.bx = registers.bx;
    r.cx = registers.cx;
    r.dx = registers.dx;
    r.si = registers.si;
    r.di = registers.di;
    r.es = registers.es;
    real_int67(&r);
    registers = Registers{r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.es};
}
