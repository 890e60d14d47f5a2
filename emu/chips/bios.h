// The few BIOS routines a DOS sound program meets: the timer handler on int 8 (counts the
// ticks at 0040:006C, calls int 1Ch, sends the end of interrupt), the handlers of the other
// interrupt lines (end of interrupt only, as an unexpected interrupt must not block lower
// ones), the IRQ 9 stub that acknowledges the slave and calls int 0Ah (where cards set to
// IRQ 2 are hooked), and a bare IRET on every other vector.
#pragma once

#include <cstdint>
#include <functional>

#include "emu/core/io_bus.h"
#include "emu/core/memory.h"
#include "emu/core/routines.h"

namespace emu {

class Bios {
  public:
    static constexpr FarPtr TIMER_ENTRY{0xF000, 0xFEA5};
    static constexpr FarPtr IRET_ENTRY{0xF000, 0xFF53};
    static constexpr uint32_t TICKS_ADDRESS = 0x46C;
    static constexpr uint32_t MIDNIGHT_ADDRESS = 0x470;
    static constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

    // `software_interrupt` runs the routine behind a vector, as INT n does.
    Bios(Memory& memory, IoBus& bus, Routines& routines,
         std::function<void(uint8_t)> software_interrupt);

    [[nodiscard]] uint32_t ticks() const { return memory_.read32(TICKS_ADDRESS); }

  private:
    void timer_tick();

    Memory& memory_;
    IoBus& bus_;
    std::function<void(uint8_t)> software_interrupt_;
};

}  // namespace emu
