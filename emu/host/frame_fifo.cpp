/*
 * Passes stereo frames between two threads without a lock. Both counters keep growing and only the
 * slot index is masked, so tail minus head is the fill level, and a full ring (difference equal to
 * the capacity) can't be mistaken for an empty one.
 */
#include "emu/host/frame_fifo.h"

#include <bit>

namespace emu {

FrameFifo::FrameFifo(size_t capacity)
    : frames_(std::bit_ceil(capacity < 2 ? size_t{2} : capacity)), mask_(frames_.size() - 1) {}

size_t FrameFifo::push(const int16_t* frames, size_t count) {
    size_t tail = tail_.load(std::memory_order_relaxed);
    size_t room = capacity() - (tail - head_.load(std::memory_order_acquire));
    size_t n = count < room ? count : room;
    for (size_t i = 0; i < n; ++i) {
        auto left = static_cast<uint16_t>(frames[2 * i]);
        auto right = static_cast<uint16_t>(frames[2 * i + 1]);
        frames_[(tail + i) & mask_] = left | (static_cast<uint32_t>(right) << 16);
    }
    // Stored after the slots are filled: the release pairs with the acquire in pop, so the
    // consumer can't see a frame counted before its samples.
    tail_.store(tail + n, std::memory_order_release);
    return n;
}

size_t FrameFifo::pop(int16_t* frames, size_t count) {
    size_t head = head_.load(std::memory_order_relaxed);
    size_t available = tail_.load(std::memory_order_acquire) - head;
    size_t n = count < available ? count : available;
    for (size_t i = 0; i < n; ++i) {
        uint32_t frame = frames_[(head + i) & mask_];
        frames[2 * i] = static_cast<int16_t>(frame & 0xFFFF);
        frames[2 * i + 1] = static_cast<int16_t>(frame >> 16);
    }
    head_.store(head + n, std::memory_order_release);
    return n;
}

}  // namespace emu
