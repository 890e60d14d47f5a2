// Small steps shared by the loaders that read their structures as whole blocks: numbers
// decoded from a block (modlib/byte_order.h), and song positions brought in line with the
// patterns a file holds.
#pragma once

#include <algorithm>
#include <cstdint>

#include "modlib/byte_order.h"
#include "modlib/loader.h"

// Order entries naming a pattern the file does not have are dropped, so that every used
// position plays a real pattern; the slots they leave at the end of the list become 0.
inline void drop_missing_positions(Module& m) {
    uint8_t* used_end = m.positions + m.position_count;
    uint8_t* kept_end = std::remove_if(
        m.positions, used_end, [&m](uint8_t pattern) { return pattern >= m.pattern_count; });
    std::fill(kept_end, used_end, uint8_t{0});
    m.position_count = static_cast<uint16_t>(kept_end - m.positions);
}
