// Little- and big-endian numbers in a buffer of file bytes, decoded and encoded the one
// way. <cstdint> alone, so the sound half's WAV loader uses it as the module half does.
#pragma once

#include <cstdint>

[[nodiscard]] constexpr uint16_t stored_le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

[[nodiscard]] constexpr uint32_t stored_le32(const uint8_t* p) {
    return stored_le16(p) | (static_cast<uint32_t>(stored_le16(p + 2)) << 16);
}

[[nodiscard]] constexpr uint16_t stored_be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

[[nodiscard]] constexpr uint32_t stored_be32(const uint8_t* p) {
    return (static_cast<uint32_t>(stored_be16(p)) << 16) | stored_be16(p + 2);
}

constexpr void store_le16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

constexpr void store_le32(uint8_t* p, uint32_t value) {
    store_le16(p, static_cast<uint16_t>(value));
    store_le16(p + 2, static_cast<uint16_t>(value >> 16));
}
