// What sits at the far addresses that interrupt vectors point to. A program's handler gets
// an entry address of its own (segment F400h, one offset each); the machine's own routines
// (BIOS, EMS driver) are registered at the addresses a real machine has them. Anything else
// a vector may point to runs as a bare IRET.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace emu {

class Routines {
  public:
    using Routine = std::function<void(Registers&)>;
    static constexpr uint16_t HANDLER_SEGMENT = 0xF400;

    void add(FarPtr entry, Routine routine) { routines_[far_linear(entry)] = std::move(routine); }
    // The same handler always gets the same entry.
    [[nodiscard]] FarPtr entry_for(InterruptHandler handler);
    // Null for an address that holds no routine.
    [[nodiscard]] const Routine* find(FarPtr entry) const;

  private:
    std::unordered_map<uint32_t, Routine> routines_;
    std::vector<InterruptHandler> handlers_;
};

}  // namespace emu
