/*
 * Caches the earliest deadline among the devices and asks them again only once it is marked stale.
 */
#include "emu/core/scheduler.h"

#include <algorithm>

namespace emu {

void Scheduler::add(TimedDevice& device) {
    devices_.push_back(&device);
    stale_ = true;
}

void Scheduler::remove(TimedDevice& device) {
    std::erase(devices_, &device);
    stale_ = true;
}

VirtualTime Scheduler::next_event() {
    if (stale_) {
        next_ = NEVER;
        for (const TimedDevice* device : devices_) next_ = std::min(next_, device->next_event());
        stale_ = false;
    }
    return next_;
}

bool Scheduler::run_next_due(VirtualTime t) {
    VirtualTime due = next_event();
    if (due > t) return false;
    for (TimedDevice* device : devices_)
        if (device->next_event() <= due) device->run_until(due);
    // Each run must move a device's deadline past `due`, or run_all_due would find the same moment
    // due forever.
    stale_ = true;
    return true;
}

}  // namespace emu
