#include "modlib/byte_reader.h"

#include <cstring>
#include <limits>

ByteReader::ByteReader(std::FILE* file) : file_(file) {
    const long start = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    std::fseek(file, start < 0 ? 0 : start, SEEK_SET);
    constexpr long limit = std::numeric_limits<uint32_t>::max();
    size_ = end < 0 ? 0 : static_cast<uint32_t>(end > limit ? limit : end);
    position_ = start < 0 ? 0 : static_cast<uint32_t>(start > limit ? limit : start);
}

uint8_t ByteReader::u8() {
    uint8_t value = 0;
    (void)bytes(&value, 1);
    return value;
}

uint16_t ByteReader::u16le() {
    uint8_t b[2] = {};
    (void)bytes(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint16_t ByteReader::u16be() {
    uint8_t b[2] = {};
    (void)bytes(b, 2);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

uint32_t ByteReader::u32le() {
    const uint32_t low = u16le();
    return low | (static_cast<uint32_t>(u16le()) << 16);
}

uint32_t ByteReader::u32be() {
    const uint32_t high = u16be();
    return (high << 16) | u16be();
}

bool ByteReader::bytes(void* destination, uint32_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t got = 0;
    if (file_ != nullptr && count != 0)
        got = static_cast<uint32_t>(std::fread(out, 1, count, file_));
    position_ += got;
    if (got == count) return true;
    std::memset(out + got, 0, count - got);
    failed_ = true;
    return false;
}

bool ByteReader::skip(uint32_t count) {
    if (count > remaining()) {
        (void)seek(size_);
        failed_ = true;
        return false;
    }
    return seek(position_ + count);
}

bool ByteReader::seek(uint32_t position) {
    if (file_ == nullptr || position > size_ ||
        std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) {
        failed_ = true;
        return false;
    }
    position_ = position;
    return true;
}
