// Faults a listener would hear, counted over a run and printed at exit on request.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace emu {

struct FaultCounters {
    // DMA bytes a card played that had not been rewritten since they last played.
    uint64_t dma_underrun_bytes = 0;
    // Frames the live audio device asked for and the FIFO did not have (written by the
    // audio device's thread).
    std::atomic<uint64_t> fifo_starved_frames{0};
    // Interrupt requests that arrived while the previous one on that line was still pending.
    uint64_t dropped_irqs = 0;
    // DMA bytes a card asked of a channel that no driver had programmed.
    uint64_t unprogrammed_dma_bytes = 0;

    [[nodiscard]] std::string report() const;
};

}  // namespace emu
