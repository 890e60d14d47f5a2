/*
 * Ties virtual time to the steady clock through start_: wall() measures from it and sleep_until
 * adds to it, so when leave_out moves it later, both shift by the same lag.
 */
#include "emu/core/clock.h"

#include <thread>

namespace emu {

Clock::Clock(TimeMode mode) : mode_(mode), start_(std::chrono::steady_clock::now()) {}

VirtualTime Clock::wall() const {
    if (!live()) return now_;
    auto elapsed = std::chrono::steady_clock::now() - start_;
    return from_ns(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

void Clock::leave_out(VirtualTime lag) {
    start_ += std::chrono::nanoseconds(to_ns(lag));
}

void Clock::sleep_until(VirtualTime t) const {
    if (!live() || t == NEVER) return;
    std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(to_ns(t)));
}

}  // namespace emu
