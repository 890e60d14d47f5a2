// SEAMCHK.EXE: the DOS side of the machine seam checked on a DOS machine (DOSBox, by
// seam_check.sh). Each check prints one line, "ok" or "FAILED"; the last line counts them.
// Some lines are compared as text by the script: the formatted output and the order of the
// exit routines after main returns.
#include <new>

#include "platform/dos/real_mode.h"
#include "platform/platform.h"

namespace {

// raise_spare_interrupt repeats this number inside its int instruction, so the two have to change
// together.
constexpr uint8_t SPARE_VECTOR = 0x60;  // free for user programs
constexpr uint8_t TIMER_VECTOR = 8;
constexpr uint16_t PIC_MASTER_MASK = 0x21;

struct Tally {
    int passed = 0;
    int failed = 0;
};
Tally tally;

// A failed check only adds to the count, and the rest of the run goes on. The conditional
// expression yields the chosen counter itself, so the increment lands in tally.
void check(bool ok, const char* what) {
    console_print("%s: %s\n", ok ? "ok" : "FAILED", what);
    ++(ok ? tally.passed : tally.failed);
}

// Volatile because the handler changes it from inside an interrupt raised by asm, where the
// compiler sees no call that could alter it.
volatile uint32_t spare_calls = 0;
void spare_handler() {
    spare_calls = spare_calls + 1;
}

void raise_spare_interrupt() {
    asm volatile("int $0x60" ::: "memory");
}

void check_memory() {
    uint16_t segment = dos_alloc(100000);
    check(segment != 0, "dos_alloc gives 100000 bytes");
    check(far_linear(FarPtr{segment, 0}) == static_cast<uint32_t>(segment) * 16,
          "the block's physical address is its segment times 16");
    // 99998 is 0x1869E, more than a 16-bit offset holds, so far_add has to carry into the segment.
    // The two bytes written there are the last of the 100000.
    FarPtr far_end = far_add(FarPtr{segment, 0}, 99998);
    far_write16(far_end, 0xBEEF);
    far_write8(FarPtr{segment, 7}, 0x5A);
    check(far_read16(far_end) == 0xBEEF && far_read8(FarPtr{segment, 7}) == 0x5A,
          "far memory reads back what was written, past the first 64 KiB too");
    check(dos_resize(segment, 16), "dos_resize shrinks a block");
    uint16_t second = dos_alloc(4096);
    // The second block is taken while the first holds just 16 bytes; growing the first to 0x90000
    // bytes (576 KiB) then has to be refused.
    check(second != 0 && !dos_resize(segment, 0x90000), "a block cannot grow over another");
    dos_free(second);
    dos_free(segment);
    // 0x100000 is 1 MiB, the whole real-mode address space, so no block can be that large. Zero is
    // the failure value in both cases.
    check(dos_alloc(0) == 0 && dos_alloc(0x100000) == 0, "empty and impossible requests fail");
}

void check_vectors() {
    FarPtr previous = vector_get(SPARE_VECTOR);
    FarPtr entry = vector_entry(spare_handler);
    FarPtr again = vector_entry(spare_handler);
    check(entry.segment == again.segment && entry.offset == again.offset,
          "one handler, one entry stub");
    vector_set(SPARE_VECTOR, entry);
    FarPtr read = vector_get(SPARE_VECTOR);
    check(read.segment == entry.segment && read.offset == entry.offset,
          "vector_get reads what vector_set wrote");
    raise_spare_interrupt();
    raise_spare_interrupt();
    // The counts are exact and build on each other: two software interrupts give 2, the
    // vector_call below makes it 3. Another use of spare_handler before this point would break
    // both checks.
    check(spare_calls == 2, "a software interrupt runs the handler through its stub");
    vector_call(entry);
    check(spare_calls == 3, "vector_call enters a handler as an interrupt does");
    // Put back before the program ends, or the vector would go on pointing into memory that DOS
    // gives to the next program.
    vector_set(SPARE_VECTOR, previous);
}

uint16_t timer_calls = 0;
FarPtr bios_timer{0, 0};
void counting_timer() {
    ++timer_calls;
    vector_call(bios_timer);  // the BIOS handler keeps the clock and ends the interrupt
}

void check_timer_interrupt() {
    // Has to be read before counting_timer is installed, since that handler jumps through
    // bios_timer on its first tick.
    bios_timer = vector_get(TIMER_VECTOR);
    uint32_t start = bios_ticks();
    vector_set(TIMER_VECTOR, vector_entry(counting_timer));
    // Waits for five ticks, about 275 ms. The poll limit turns a dead timer into a failed check
    // instead of an endless loop.
    for (uint32_t polls = 0; bios_ticks() - start < 5 && polls < 50000000; ++polls) {
    }
    vector_set(TIMER_VECTOR, bios_timer);
    // Four calls are enough for five ticks: one tick may fall between reading start and installing
    // the handler.
    check(timer_calls >= 4 && bios_ticks() - start >= 5,
          "the timer interrupt reaches a handler that chains to the BIOS");
}

void check_interrupt_flag() {
    // Nested use: outer should have the flag set and inner should have it clear, so restoring
    // inner must leave interrupts off. The state is read each time by disabling again, which is
    // why interrupts_enable has to follow the last reading.
    uint16_t outer = interrupts_disable();
    uint16_t inner = interrupts_disable();
    interrupts_restore(inner);
    bool still_off = (interrupts_disable() & INTERRUPT_FLAG) == 0;
    interrupts_restore(outer);
    bool on_again = (interrupts_disable() & INTERRUPT_FLAG) != 0;
    interrupts_enable();
    check((outer & INTERRUPT_FLAG) && !(inner & INTERRUPT_FLAG) && still_off && on_again,
          "interrupts_disable returns the state that interrupts_restore puts back");
}

void check_ports() {
    uint8_t mask = port_in(PIC_MASTER_MASK);
    // Interrupts stay off while the mask is altered, so no handler runs with the changed mask or
    // writes the port in between. Bit 7 masks IRQ 7.
    uint16_t state = interrupts_disable();
    port_out(PIC_MASTER_MASK, static_cast<uint8_t>(mask | 0x80));
    uint8_t changed = port_in(PIC_MASTER_MASK);
    port_out(PIC_MASTER_MASK, mask);
    interrupts_restore(state);
    check(changed == (mask | 0x80) && port_in(PIC_MASTER_MASK) == mask,
          "port output reaches the interrupt controller's mask and reads back");
}

void check_files() {
    // The name has no path, so the program must be started from its own directory.
    int16_t file = file_open("SEAMCHK.EXE");
    check(file >= 0, "file_open opens the program's own file");
    char head[2] = {};
    check(file_read(file, head, 2) == 2 && head[0] == 'M' && head[1] == 'Z', "file_read");
    int32_t size = file_seek(file, 0, SeekFrom::end);
    check(size > 1000 && file_tell(file) == size && file_read(file, head, 2) == 0,
          "file_seek to the end, file_tell, and a read there gives nothing");
    check(file_seek(file, 16, SeekFrom::start) == 16, "file_seek from the start");
    uint8_t near_copy[32];
    check(file_read(file, near_copy, 32) == 32, "file_read of 32 bytes");
    uint16_t segment = dos_alloc(0x10000);
    (void)file_seek(file, 16, SeekFrom::start);
    // The first 16 bytes fill offsets 0xFFF0 to 0xFFFF and the other 16 land at 0 to 15. The block
    // is a full 64 KiB, so the wrapped part still lies inside it. Both reads start at file
    // position 16, which makes near_copy the expected content.
    check(file_read_far(file, FarPtr{segment, 0xFFF0}, 32) == 32, "file_read_far of 32 bytes");
    bool wrapped = true;
    for (uint16_t i = 0; i < 32; ++i) {
        wrapped = wrapped &&
                  far_read8(FarPtr{segment, static_cast<uint16_t>(0xFFF0 + i)}) == near_copy[i];
    }
    check(wrapped, "a far read past offset 0xFFFF goes on at offset 0 of the segment");
    dos_free(segment);
    file_close(file);
    check(file_open("NO_SUCH.FIL") == -1, "a missing file gives -1");
}

void check_environment() {
    const char* value = env_get("SEAM_CHECK");
    check(value != nullptr && value[0] == 'a' && value[1] == ' ' && value[2] == 'b' &&
              value[3] == '\0',
          "env_get reads a variable set by the shell");
    // Compares pointers, not text: both spellings must lead to the same place in the environment.
    check(env_get("seam_check") == value, "names match without regard to case");
    check(env_get("SEAM") == nullptr && env_get("NO_SUCH_VARIABLE") == nullptr,
          "a missing variable or a prefix of a name gives null");
}

void check_heap() {
    void* blocks[64] = {};
    int taken = 0;
    while (taken < 64 && (blocks[taken] = ::operator new(100, std::nothrow)) != nullptr) ++taken;
    // The bounds tie this check to the heap's size: it must hold at least five blocks of 100 bytes
    // but run out before 64 of them, 6400 bytes.
    check(taken > 4 && taken < 64, "operator new gives null once the near heap is used up");
    for (int i = 0; i < taken; ++i) ::operator delete(blocks[i]);
    // With 40 blocks taken this asks for 4000 bytes in one piece. The heap had less than one block
    // left, so it can succeed only if neighbouring freed blocks were merged.
    void* large = ::operator new(static_cast<size_t>(taken) * 100, std::nothrow);
    check(large != nullptr, "freed blocks join again");
    ::operator delete(large);
}

// Volatile keeps the compiler from working out the quotients itself, so the run-time division is
// compared with constants computed at compile time.
volatile uint64_t dividend = 0x123456789ABCDEF0ull;
volatile int64_t negative = -1000000000007ll;

void check_division() {
    check(dividend / 1000003u == 0x123456789ABCDEF0ull / 1000003u &&
              dividend % 1000003u == 0x123456789ABCDEF0ull % 1000003u,
          "64-bit unsigned division");
    // Division truncates toward zero: the quotient is -142857142858 and the remainder -1.
    check(negative / 7 == -1000000000007ll / 7 && negative % 7 == -1000000000007ll % 7,
          "64-bit signed division");
}

// The script is "600:a,1200:b": 11 and 22 ticks after the program started.
void check_keys() {
    int first = key_read();
    uint32_t first_at = bios_ticks();
    int second = key_read();
    uint32_t waited = bios_ticks() - first_at;
    check(first == 'a' && second == 'b' && key_read() == 'q' && key_read() == 'q',
          "scripted keys come in order, and 'q' after the script");
    // 22 - 11 = 11 ticks, give or take one. If the earlier checks ran past tick 12, the first key
    // would be read late and the wait would fall below 10.
    check(waited >= 10 && waited <= 12, "the second key waits for its time");
}

void check_ems() {
    Registers r{};
    r.ax = 0x4000;  // status
    int67(r);
    // The function number goes in through AH and the status comes back there, hence the shift; 0
    // means no error.
    check((r.ax >> 8) == 0, "the EMS driver answers int 67h");
}

void second_routine() {
    console_print("exit routine 2\n");
}
void first_routine() {
    console_print("exit routine 1\n");
}

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
    // Should print [  -42|ab  |BEEF|z|4000000000|%]; the long value does not fit a signed 32-bit
    // number.
    console_print("[%5d|%-4s|%04X|%c|%lu|%%]\n", -42, "ab", 0xBEEFu, 'z', 4000000000ul);
    check_memory();
    check_vectors();
    check_timer_interrupt();
    check_interrupt_flag();
    check_ports();
    check_files();
    check_environment();
    check_heap();
    check_division();
    check_keys();
    check_ems();
    // These run after the tally is printed, so check cannot count them; their output is the only
    // evidence.
    exit_routine_add(first_routine);
    exit_routine_add(second_routine);
    console_print("%d passed, %d failed\n", tally.passed, tally.failed);
    // A full pass ends with exit code 3, so a caller must not take every nonzero code for a
    // failure.
    return tally.failed == 0 ? 3 : 1;
}
