// Far memory on real-mode DOS: one access through FS (reads) or GS (writes), loaded with the
// pointer's segment each time, since gcc's segment qualifiers exist only in C. The asm is
// volatile so that a loop polling far memory (the BIOS tick count, a card's DMA buffer)
// reads it every time; writes also tell the compiler that memory changed.
#pragma once

#include <cstdint>

#if defined(TUNEKIT_DOS_FAR_CHECKS)
// A word at offset 0xFFFF leaves its segment: the processor faults there, the emulator does
// not, so the debug build stops the program with a message instead.
[[noreturn]] void far_offset_fault(uint16_t segment, uint16_t offset);
inline void far_check_word(FarPtr p) {
    if (p.offset == 0xFFFF) far_offset_fault(p.segment, p.offset);
}
#else
inline void far_check_word(FarPtr) {}
#endif

[[nodiscard]] inline uint8_t far_read8(FarPtr p) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(p.segment), "r"(static_cast<uint32_t>(p.offset)));
    return value;
}

[[nodiscard]] inline uint16_t far_read16(FarPtr p) {
    far_check_word(p);
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(p.segment), "r"(static_cast<uint32_t>(p.offset)));
    return value;
}

inline void far_write8(FarPtr p, uint8_t value) {
    asm volatile("movw %w0, %%gs\n\tmovb %2, %%gs:(%1)"
                 :
                 : "r"(p.segment), "r"(static_cast<uint32_t>(p.offset)), "q"(value)
                 : "memory");
}

inline void far_write16(FarPtr p, uint16_t value) {
    far_check_word(p);
    asm volatile("movw %w0, %%gs\n\tmovw %2, %%gs:(%1)"
                 :
                 : "r"(p.segment), "r"(static_cast<uint32_t>(p.offset)), "r"(value)
                 : "memory");
}

// A run of reads from two segments that stay the same for the run, as in the mixer's inner
// loop: FS holds the segment read by bytes, GS the one read by words, each loaded once.
// Nothing may load FS or GS during the run; interrupt handlers save and restore both. The
// offsets are the caller's to keep inside the segments: no check is made.
inline void far_run_segments(uint16_t byte_segment, uint16_t word_segment) {
    asm volatile("movw %w0, %%fs\n\tmovw %w1, %%gs" : : "r"(byte_segment), "r"(word_segment));
}

[[nodiscard]] inline uint8_t far_run_read8(uint16_t offset) {
    uint8_t value;
    asm volatile("movb %%fs:(%1), %0" : "=q"(value) : "r"(static_cast<uint32_t>(offset)));
    return value;
}

[[nodiscard]] inline uint16_t far_run_read16(uint16_t offset) {
    uint16_t value;
    asm volatile("movw %%gs:(%1), %0" : "=r"(value) : "r"(static_cast<uint32_t>(offset)));
    return value;
}
