#include "emu/stale_data.h"

#include <algorithm>

namespace emu {

size_t StaleDataDetector::played(uint32_t address, const uint8_t* bytes, size_t count) {
    if (last_.empty()) {
        last_.assign(WINDOW + 0x10000, 0);
        seen_.assign(WINDOW + 0x10000, false);
    }
    size_t stale = 0;
    size_t run = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t at = (address + static_cast<uint32_t>(i)) % static_cast<uint32_t>(last_.size());
        bool same = seen_[at] && last_[at] == bytes[i];
        last_[at] = bytes[i];
        seen_[at] = true;
        if (same) {
            ++run;
        } else {
            stale += close_run(bytes + i - run, run);
            run = 0;
        }
    }
    return stale + close_run(bytes + count - run, run);
}

size_t StaleDataDetector::close_run(const uint8_t* run_start, size_t length) {
    if (length < MIN_RUN) return 0;
    bool uniform =
        std::all_of(run_start, run_start + length, [&](uint8_t b) { return b == run_start[0]; });
    return uniform ? 0 : length;
}

}  // namespace emu
