// Input status register 1 of a colour VGA (port 3DAh) in text mode 3: 720x400 at a
// 28.322 MHz dot clock, 900 dots a line, 449 lines a frame (70.087 Hz). Bit 0 is set
// outside the active display (horizontal and vertical blanking), bit 3 during the vertical
// retrace, lines 412 and 413 (about 64 us). Both follow from the time alone; frame 0 starts
// when the machine does.
#pragma once

#include "emu/core/clock.h"
#include "emu/core/io_bus.h"

namespace emu {

class VgaStatus : public PortDevice {
  public:
    static constexpr int64_t DOT_HZ = 28'322'000;
    static constexpr int64_t DOTS_PER_LINE = 900;
    static constexpr int64_t ACTIVE_DOTS = 720;
    static constexpr int64_t LINES = 449;
    static constexpr int64_t ACTIVE_LINES = 400;
    static constexpr int64_t RETRACE_FIRST = 412;
    static constexpr int64_t RETRACE_END = 414;

    explicit VgaStatus(Clock& clock) : clock_(clock) {}

    [[nodiscard]] uint8_t status_at(VirtualTime t) const;
    uint8_t read(uint16_t /*port*/) override { return status_at(clock_.now()); }
    void write(uint16_t /*port*/, uint8_t /*value*/) override {}

  private:
    Clock& clock_;
};

}  // namespace emu
