/*
 * Keeps one buffer for reuse and writes the filler anew behind each requested size.
 */
#include "modlib/padded_block.h"

#include <cstring>

#include "modlib/allocation.h"

namespace {

constexpr uint32_t GROWTH_STEP = 4096;

}  // namespace

uint8_t* PaddedBlock::room(uint16_t size, uint8_t filler) {
    const uint32_t needed = uint32_t{size} + PADDING;
    if (needed > capacity_) {
        // The old bytes are dropped, not copied.
        clear();
        // Size 5000 needs 5008 bytes, which rounds up to 8192.
        const uint32_t rounded = (needed + GROWTH_STEP - 1) / GROWTH_STEP * GROWTH_STEP;
        bytes_ = allocate_array<uint8_t>(rounded);
        if (bytes_ == nullptr) return nullptr;
        capacity_ = rounded;
    }
    std::memset(bytes_.get() + size, filler, PADDING);
    return bytes_.get();
}

void PaddedBlock::clear() {
    bytes_.reset();
    capacity_ = 0;
}
