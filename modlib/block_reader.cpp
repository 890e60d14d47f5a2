/*
 * Confines reads to one block by keeping a position beside the underlying reader's; both advance
 * together, so nothing else may move that reader meanwhile.
 */
#include "modlib/block_reader.h"

#include <algorithm>
#include <cstring>

#include "modlib/byte_order.h"

BlockReader::BlockReader(ByteReader& in, uint64_t start, uint64_t length)
    : in_(in), start_(start), position_(start), end_(start + length) {
    placed_ = start <= in.size() && in.seek(static_cast<uint32_t>(start));
    if (!placed_) (void)in.skip(in.remaining() + 1);  // marks the reader failed
}

uint16_t BlockReader::u16le() {
    // A field cut by the block's end goes through bytes() instead: with only 0x34 left, the result
    // is 0x0034.
    if (inside(2) == 2) {
        position_ += 2;
        return in_.u16le();
    }
    uint8_t b[2];
    bytes(b, sizeof b);
    return stored_le16(b);
}

uint32_t BlockReader::u32le() {
    if (inside(4) == 4) {
        position_ += 4;
        return in_.u32le();
    }
    uint8_t b[4];
    bytes(b, sizeof b);
    return stored_le32(b);
}

uint32_t BlockReader::inside(uint32_t count) const {
    // set_length can put the end before the position, where the unsigned subtraction below would
    // wrap.
    if (!placed_ || position_ >= end_) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(count, end_ - position_));
}

void BlockReader::bytes(uint8_t* out, uint32_t count) {
    const uint32_t held = inside(count);
    (void)in_.bytes(out, held);
    position_ += held;
    std::memset(out + held, 0, count - held);
}

void BlockReader::skip(uint32_t count) {
    const uint32_t held = inside(count);
    (void)in_.skip(held);
    position_ += held;
}
