#include "modlib/byte_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

ByteReader::ByteReader(std::FILE* file) : file_(file) {
    const long start = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    std::fseek(file, start < 0 ? 0 : start, SEEK_SET);
    constexpr long limit = std::numeric_limits<uint32_t>::max();
    size_ = end < 0 ? 0 : static_cast<uint32_t>(end > limit ? limit : end);
    position_ = start < 0 ? 0 : static_cast<uint32_t>(start > limit ? limit : start);
    file_at_ = position_;
    window_capacity_ = std::min(WINDOW_SIZE, size_);
    if (window_capacity_ > 0) window_.reset(new (std::nothrow) uint8_t[window_capacity_]);
    too_large_ = end > limit;
}

bool ByteReader::refill() {
    if (file_ == nullptr || window_ == nullptr || position_ >= size_) return false;
    if (file_at_ != position_ && std::fseek(file_, static_cast<long>(position_), SEEK_SET) != 0)
        return false;
    const uint32_t wanted = std::min(window_capacity_, size_ - position_);
    const auto got = static_cast<uint32_t>(std::fread(window_.get(), 1, wanted, file_));
    window_start_ = position_;
    window_length_ = got;
    file_at_ = uint64_t{position_} + got;
    return got > 0;
}

bool ByteReader::bytes(void* destination, uint32_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t got = 0;
    while (got < count) {
        if (position_ - window_start_ >= window_length_ && !refill()) break;
        const uint32_t offset = position_ - window_start_;
        const uint32_t run = std::min(count - got, window_length_ - offset);
        std::memcpy(out + got, window_.get() + offset, run);
        got += run;
        position_ += run;
    }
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
    if (file_ == nullptr || position > size_) {
        failed_ = true;
        return false;
    }
    position_ = position;
    return true;
}

bool ByteReader::sync_file() {
    if (file_ == nullptr || std::fseek(file_, static_cast<long>(position_), SEEK_SET) != 0)
        return false;
    file_at_ = position_;
    return true;
}
