// A fast hash of a byte string, for the tables that find equal tracks and equal cells. Four
// independent lanes over 32-byte blocks keep the multiplier busy: the strings are a few
// hundred bytes, and a lookup is only worth it while it costs far less than a conversion.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace byte_hash_detail {

inline constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15u;

// A step of one lane; the lanes are only folded and stirred at the end.
[[nodiscard]] inline uint64_t mix(uint64_t lane, uint64_t word) {
    return (lane ^ word) * MULTIPLIER;
}

[[nodiscard]] inline uint64_t stirred(uint64_t hash) {
    hash ^= hash >> 29;
    hash *= MULTIPLIER;
    return hash ^ (hash >> 32);
}

[[nodiscard]] inline uint64_t word_at(const uint8_t* at, std::size_t count = sizeof(uint64_t)) {
    uint64_t word = 0;
    std::memcpy(&word, at, count);
    return word;
}

}  // namespace byte_hash_detail

// The lanes are separate scalars: as an array the compiler turns them into vector code
// whose 64-bit multiplies cost three times the scalar ones.
[[nodiscard]] inline uint64_t hash_bytes(std::span<const uint8_t> bytes) {
    using byte_hash_detail::mix;
    using byte_hash_detail::word_at;
    constexpr std::size_t WORD = sizeof(uint64_t);
    constexpr std::size_t BLOCK = 4 * WORD;
    uint64_t a = bytes.size();
    uint64_t b = 1;
    uint64_t c = 2;
    uint64_t d = 3;
    const uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= BLOCK; left -= BLOCK, at += BLOCK) {
        a = mix(a, word_at(at));
        b = mix(b, word_at(at + WORD));
        c = mix(c, word_at(at + 2 * WORD));
        d = mix(d, word_at(at + 3 * WORD));
    }
    for (; left >= WORD; left -= WORD, at += WORD) a = mix(a, word_at(at));
    if (left > 0) b = mix(b, word_at(at, left));
    using byte_hash_detail::stirred;
    return stirred(mix(stirred(mix(stirred(mix(stirred(a), b)), c)), d));
}
