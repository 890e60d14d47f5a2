/*
 * Keeps the taken blocks in a map ordered by segment and finds free space as the gaps between
 * them, so freeing a block joins its space to its neighbours' without further work.
 */
#include "emu/core/dos_memory.h"

#include <algorithm>

namespace emu {

uint16_t DosMemory::alloc(uint32_t bytes) {
    // Even zero bytes take one paragraph; an empty block would let the next one get the same
    // segment.
    uint32_t wanted = std::max<uint32_t>(paragraphs(bytes), 1);
    uint32_t candidate = first_;
    for (const auto& [segment, size] : blocks_) {
        // With 0x10 paragraphs taken at 0x1000 and a block at 0x1018, the gap is 8; a request for
        // 0x90 bytes needs 9 and moves on.
        if (segment - candidate >= wanted) break;
        candidate = segment + size;
    }
    if (candidate + wanted > end_) return 0;
    blocks_[static_cast<uint16_t>(candidate)] = wanted;
    return static_cast<uint16_t>(candidate);
}

bool DosMemory::resize(uint16_t segment, uint32_t bytes) {
    auto block = blocks_.find(segment);
    if (block == blocks_.end()) return false;
    uint32_t wanted = std::max<uint32_t>(paragraphs(bytes), 1);
    if (segment + wanted > next_taken_after(segment)) return false;
    block->second = wanted;
    return true;
}

bool DosMemory::free(uint16_t segment) {
    return blocks_.erase(segment) == 1;
}

uint32_t DosMemory::largest_free_bytes() const {
    uint32_t largest = 0;
    uint32_t candidate = first_;
    for (const auto& [segment, size] : blocks_) {
        largest = std::max<uint32_t>(largest, segment - candidate);
        candidate = segment + size;
    }
    largest = std::max<uint32_t>(largest, end_ - candidate);
    return largest * 16;
}

uint32_t DosMemory::next_taken_after(uint16_t segment) const {
    auto next = blocks_.upper_bound(segment);
    return next == blocks_.end() ? end_ : next->first;
}

}  // namespace emu
