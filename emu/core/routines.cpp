/*
 * Gives each program handler a far address and finds the routine behind an address when an
 * interrupt is taken.
 */
#include "emu/core/routines.h"

#include <algorithm>

namespace emu {

FarPtr Routines::entry_for(InterruptHandler handler) {
    auto known = std::find(handlers_.begin(), handlers_.end(), handler);
    auto index = static_cast<uint16_t>(known - handlers_.begin());
    FarPtr entry{HANDLER_SEGMENT, index};
    // Handlers are never removed, so an index stays good as an offset: the third new one keeps
    // F400:0002.
    if (known == handlers_.end()) {
        handlers_.push_back(handler);
        add(entry, [handler](Registers&) { handler(); });
    }
    return entry;
}

const Routines::Routine* Routines::find(FarPtr entry) const {
    auto found = routines_.find(far_linear(entry));
    return found == routines_.end() ? nullptr : &found->second;
}

}  // namespace emu
