// The machine's notion of now, in one of two modes. Live: virtual time follows the wall
// clock. Deterministic: it moves only when the machine is told to (a wait, or the fixed
// cost of a port access), so a run is repeatable bit for bit.
#pragma once

#include <chrono>

#include "emu/core/time.h"

namespace emu {

enum class TimeMode : uint8_t { live, deterministic };

class Clock {
  public:
    explicit Clock(TimeMode mode);

    [[nodiscard]] TimeMode mode() const { return mode_; }
    [[nodiscard]] bool live() const { return mode_ == TimeMode::live; }
    [[nodiscard]] VirtualTime now() const { return now_; }
    // Moves now forward to `t`; time never runs backwards.
    void advance_to(VirtualTime t) {
        if (t > now_) now_ = t;
    }
    // Live: the wall clock as virtual time. Deterministic: now().
    [[nodiscard]] VirtualTime wall() const;
    // Live: sleeps until the wall clock reaches `t`. Deterministic: returns at once.
    void sleep_until(VirtualTime t) const;
    // Live: the wall clock reads `lag` less from now on, as if that stretch had never passed
    // (the host held the program up for longer than the machine can make good).
    void leave_out(VirtualTime lag);

  private:
    TimeMode mode_;
    VirtualTime now_ = 0;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace emu
