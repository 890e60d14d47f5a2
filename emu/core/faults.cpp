/*
 * Formats the counters as one line of text; load() reads the count that the audio thread may be
 * raising meanwhile.
 */
#include "emu/core/faults.h"

namespace emu {

std::string FaultCounters::report() const {
    return "DMA underrun: " + std::to_string(dma_underrun_bytes) +
           " bytes, FIFO starvation: " + std::to_string(fifo_starved_frames.load()) +
           " frames, dropped IRQs: " + std::to_string(dropped_irqs) +
           ", unprogrammed DMA: " + std::to_string(unprogrammed_dma_bytes) + " bytes";
}

}  // namespace emu
