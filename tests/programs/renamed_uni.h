// A UNI file with another song name: the name follows the signature and the 300-byte head
// as a u16 length and its bytes, taken as stored, control bytes and all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> renamed_uni(std::vector<uint8_t> uni, const std::string& name) {
    constexpr long LENGTH_AT = 304;
    const long old_length = uni.at(LENGTH_AT) | uni.at(LENGTH_AT + 1) << 8;
    uni.erase(uni.begin() + LENGTH_AT + 2, uni.begin() + LENGTH_AT + 2 + old_length);
    uni.insert(uni.begin() + LENGTH_AT + 2, name.begin(), name.end());
    uni[LENGTH_AT] = static_cast<uint8_t>(name.size());
    uni[LENGTH_AT + 1] = static_cast<uint8_t>(name.size() >> 8);
    return uni;
}
