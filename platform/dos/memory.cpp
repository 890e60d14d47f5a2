// Conventional memory from DOS (int 21h functions 48h, 49h, 4Ah), in whole paragraphs.
#include "platform/dos/real_mode.h"
#include "platform/platform.h"

namespace {

// DOS counts paragraphs in 16 bits, so this limit of 1048560 bytes keeps the narrowing in
// paragraphs exact.
constexpr uint32_t LARGEST_BLOCK = 0xFFFFu * 16;

// Rounds up: 16 bytes take 1 paragraph, 17 take 2.
uint16_t paragraphs(uint32_t bytes) {
    return static_cast<uint16_t>(bytes / 16 + (bytes % 16 != 0 ? 1 : 0));
}

}  // namespace

// Returns the block's segment, or 0 on failure.
uint16_t dos_alloc(uint32_t bytes) {
    if (bytes == 0 || bytes > LARGEST_BLOCK) return 0;
    RealRegisters r = near_registers(0x4800);
    r.bx = paragraphs(bytes);
    real_int21(&r);
    return failed(r) ? uint16_t{0} : r.ax;
}

// The block keeps its segment, so pointers into the part that remains stay good.
bool dos_resize(uint16_t segment, uint32_t bytes) {
    if (segment == 0 || bytes == 0 || bytes > LARGEST_BLOCK) return false;
    RealRegisters r = near_registers(0x4A00);
    r.es = segment;
    r.bx = paragraphs(bytes);
    real_int21(&r);
    return !failed(r);
}

void dos_free(uint16_t segment) {
    // Accepts the 0 of a failed dos_alloc.
    if (segment == 0) return;
    RealRegisters r = near_registers(0x4900);
    r.es = segment;
    real_int21(&r);
}

#if defined(TUNEKIT_DOS_FAR_CHECKS)
void far_offset_fault(uint16_t segment, uint16_t offset) {
    console_print("Far access leaves its segment at %04X:%04X\n", segment, offset);
    program_exit(255);
}
#endif
