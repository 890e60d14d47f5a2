#include "emu/chips/vga_status.h"

namespace emu {

uint8_t VgaStatus::status_at(VirtualTime t) const {
    int64_t dot = scale(t, DOT_HZ, CRYSTAL_HZ) % (DOTS_PER_LINE * LINES);
    int64_t line = dot / DOTS_PER_LINE;
    int64_t column = dot % DOTS_PER_LINE;
    bool blank = line >= ACTIVE_LINES || column >= ACTIVE_DOTS;
    bool retrace = line >= RETRACE_FIRST && line < RETRACE_END;
    return static_cast<uint8_t>((blank ? 0x01 : 0) | (retrace ? 0x08 : 0));
}

}  // namespace emu
