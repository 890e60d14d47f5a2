// A single-producer, single-consumer ring of stereo frames between the machine (which
// writes) and the live audio device's callback thread (which reads). Neither side ever
// waits for the other.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

class FrameFifo {
  public:
    // Holds up to `capacity` frames (rounded up to a power of two).
    explicit FrameFifo(size_t capacity);

    // Producer side; returns the frames taken (fewer when full).
    size_t push(const int16_t* frames, size_t count);
    // Consumer side; returns the frames given (fewer when empty).
    size_t pop(int16_t* frames, size_t count);
    [[nodiscard]] size_t size() const {
        return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire);
    }
    [[nodiscard]] size_t capacity() const { return mask_ + 1; }

  private:
    std::vector<uint32_t> frames_;  // left in the low half, right in the high half
    size_t mask_;
    std::atomic<size_t> head_{0};  // next frame to pop; only the consumer stores it
    std::atomic<size_t> tail_{0};  // next free slot; only the producer stores it
};

}  // namespace emu
