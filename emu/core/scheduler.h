// Chips that change on their own as time passes (a timer reaching its count, a card
// finishing a block) tell the scheduler when they next need to run; the machine brings them
// up to each such moment in time order, so an interrupt is raised exactly when it is due.
#pragma once

#include <vector>

#include "emu/core/time.h"

namespace emu {

class TimedDevice {
  public:
    virtual ~TimedDevice() = default;
    // The earliest time this device needs to run at, or NEVER.
    [[nodiscard]] virtual VirtualTime next_event() const = 0;
    // Brings the device up to `t`, raising whatever became due at or before it.
    virtual void run_until(VirtualTime t) = 0;
};

class Scheduler {
  public:
    void add(TimedDevice& device);
    void remove(TimedDevice& device);
    // A device calls this whenever a port access moved its next event.
    void changed() { stale_ = true; }
    [[nodiscard]] VirtualTime next_event();
    // Runs every device whose event is due at or before `t`, in time order. Returns false
    // when there was none.
    bool run_next_due(VirtualTime t);
    void run_all_due(VirtualTime t) {
        while (run_next_due(t)) {
        }
    }

  private:
    std::vector<TimedDevice*> devices_;
    VirtualTime next_ = NEVER;
    bool stale_ = false;
};

}  // namespace emu
