/*
 * Compares each played byte with what its address gave last time and joins unchanged neighbours
 * into runs, whose state lasts from one call of played() to the next.
 */
#include "emu/stale_data.h"

#include "emu/memory.h"

namespace emu {

size_t StaleDataDetector::played(uint32_t address, const uint8_t* bytes, size_t count) {
    if (last_.empty()) {
        last_.assign(MEMORY_BYTES, 0);
        seen_.assign(MEMORY_BYTES, false);
    }
    size_t stale = 0;
    for (size_t i = 0; i < count; ++i)
        stale += played_byte((address + static_cast<uint32_t>(i)) % MEMORY_BYTES, bytes[i]);
    return stale;
}

size_t StaleDataDetector::played_byte(uint32_t address, uint8_t value) {
    // Without seen_, a zero played for the first time would match the zero-filled table.
    bool same = seen_[address] && last_[address] == value;
    last_[address] = value;
    seen_[address] = true;
    // An unchanged byte at an address that does not follow on starts a new run itself.
    if (!same || (run_length_ > 0 && address != run_next_)) {
        run_length_ = 0;
        run_counted_ = false;
        if (!same) return 0;
    }
    if (run_length_ == 0) {
        run_first_ = value;
        run_uniform_ = true;
    } else if (value != run_first_) {
        run_uniform_ = false;
    }
    ++run_length_;
    run_next_ = address + 1;
    // A run that varies early returns 0 for 15 bytes, 16 at the 16th, then 1 per byte. Twenty
    // equal bytes and then a different one return 21 at once.
    if (run_uniform_ || run_length_ < MIN_RUN) return 0;
    if (run_counted_) return 1;
    run_counted_ = true;  // the run qualifies now: count it from its start
    return run_length_;
}

}  // namespace emu
