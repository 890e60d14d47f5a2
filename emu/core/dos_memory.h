// DOS's allocator for conventional memory, as the program sees it through int 21h
// functions 48h/49h/4Ah: whole paragraphs, first fit from the bottom of the arena, blocks
// that grow or shrink in place.
#pragma once

#include <cstdint>
#include <map>

namespace emu {

class DosMemory {
  public:
    // The arena covers segments first .. end - 1.
    DosMemory(uint16_t first = 0x1000, uint16_t end = 0xA000) : first_(first), end_(end) {}

    // The block's segment, or 0 when no free run is large enough.
    [[nodiscard]] uint16_t alloc(uint32_t bytes);
    [[nodiscard]] bool resize(uint16_t segment, uint32_t bytes);
    // False when `segment` is not the start of a block.
    bool free(uint16_t segment);
    [[nodiscard]] uint32_t largest_free_bytes() const;

  private:
    // Rounded up without (bytes + 15), which would wrap to nothing for the largest sizes.
    [[nodiscard]] static uint32_t paragraphs(uint32_t bytes) {
        return bytes / 16 + (bytes % 16 != 0 ? 1 : 0);
    }
    // The first segment after `segment` that is taken, or the end of the arena.
    [[nodiscard]] uint32_t next_taken_after(uint16_t segment) const;

    uint16_t first_;
    uint16_t end_;
    std::map<uint16_t, uint32_t> blocks_;  // segment -> paragraphs
};

}  // namespace emu
