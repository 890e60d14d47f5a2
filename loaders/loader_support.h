// Small steps shared by the loaders that read their structures as whole blocks: numbers
// decoded from a block, and song positions brought in line with the patterns a file holds.
#pragma once

#include <algorithm>
#include <cstdint>

#include "modlib/loader.h"

[[nodiscard]] inline uint16_t stored_le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

[[nodiscard]] inline uint32_t stored_le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

[[nodiscard]] inline uint16_t stored_be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

[[nodiscard]] inline uint32_t stored_be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Order entries naming a pattern the file does not have are dropped, so that every used
// position plays a real pattern; the slots they leave at the end of the list become 0.
inline void drop_missing_positions(Module& m) {
    uint8_t* used_end = m.positions + m.position_count;
    uint8_t* kept_end = std::remove_if(
        m.positions, used_end, [&m](uint8_t pattern) { return pattern >= m.pattern_count; });
    std::fill(kept_end, used_end, uint8_t{0});
    m.position_count = static_cast<uint16_t>(kept_end - m.positions);
}
