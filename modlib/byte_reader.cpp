#include "modlib/byte_reader.h"

#include <cstring>
#include <limits>

#include "modlib/byte_order.h"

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
    return stored_le16(b);
}

uint16_t ByteReader::u16be() {
    uint8_t b[2] = {};
    (void)bytes(b, 2);
    return stored_be16(b);
}

uint32_t ByteReader::u32le() {
    uint8_t b[4] = {};
    (void)bytes(b, 4);
    return stored_le32(b);
}

uint32_t ByteReader::u32be() {
    uint8_t b[4] = {};
    (void)bytes(b, 4);
    return stored_be32(b);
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
