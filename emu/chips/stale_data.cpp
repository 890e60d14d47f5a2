/*
 * Compares each played byte with the last one its address gave and tracks runs of unchanged bytes
 * at consecutive addresses. The run state outlives a call, so the calls must come in playing
 * order.
 */
#include "emu/chips/stale_data.h"

#include "emu/core/memory.h"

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
    bool same = seen_[address] && last_[address] == value;
    last_[address] = value;
    seen_[address] = true;
    if (!same || (run_length_ > 0 && address != run_next_)) {
        run_length_ = 0;
        run_counted_ = false;
        if (!same) return 0;
    }
    static constexpr size_t FRAME_BYTES[] = {1, 2, 4};
    bool held = false;
    for (size_t i = 0; i < 3; ++i) {
        if (run_length_ == 0) run_repeats_[i] = true;
        const size_t frame = FRAME_BYTES[i];
        // Compares with the value one frame back: at run length 6 and frame 2, slot (6 - 2) % 4 =
        // 0 holds byte 4.
        if (run_length_ >= frame && run_tail_[(run_length_ - frame) % 4] != value)
            run_repeats_[i] = false;
        held = held || run_repeats_[i];
    }
    run_tail_[run_length_ % 4] = value;
    ++run_length_;
    if (held) run_held_ = run_length_;
    run_next_ = address + 1;
    if (run_length_ - run_held_ < MIN_RUN) return 0;
    if (run_counted_) return 1;
    run_counted_ = true;  // the run qualifies now: count it from its start
    // The first four bytes always pass as held, so the earliest return is 20, which may include
    // bytes of earlier calls.
    return run_length_;
}

}  // namespace emu
