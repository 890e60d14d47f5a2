// Small steps shared by the loaders that read their structures as whole blocks: numbers
// decoded from a block (modlib/byte_order.h), and song positions brought in line with the
// patterns a file holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "modlib/byte_order.h"
#include "modlib/loader.h"

// What the slots that dropped positions free hold afterwards.
enum class FreedSlots : uint8_t {
    zeroed,   // 0, as in a fresh record
    as_read,  // what the order list held there
};

// Drops the used positions (the first position_count entries) that play no pattern the file
// has: entries at or above the pattern count, or at or above `first_marker` in formats whose
// lists hold markers. So every used position plays a real pattern. The kept ones stay in
// order at the front, and the order list's entries behind the used ones, up to `list_end`,
// move up behind them.
inline void drop_missing_positions(Module& m, uint16_t list_end = 0,
                                   FreedSlots freed = FreedSlots::zeroed,
                                   uint16_t first_marker = MAX_POSITIONS) {
    const uint16_t limit = std::min(m.pattern_count, first_marker);
    const uint16_t used = m.position_count;
    uint16_t kept = 0;
    for (uint16_t i = 0; i < used; ++i) {
        if (m.positions[i] < limit) m.positions[kept++] = m.positions[i];
    }
    const uint16_t behind = list_end > used ? static_cast<uint16_t>(list_end - used) : 0;
    std::memmove(m.positions + kept, m.positions + used, behind);
    if (freed == FreedSlots::zeroed)
        std::fill(m.positions + kept + behind, m.positions + std::max(used, list_end), uint8_t{0});
    m.position_count = kept;
}
