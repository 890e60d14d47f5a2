#include "modlib/block_reader.h"

#include "modlib/byte_order.h"

BlockReader::BlockReader(ByteReader& in, uint64_t start, uint64_t length)
    : in_(in), start_(start), position_(start), end_(start + length) {
    placed_ = start <= in.size() && in.seek(static_cast<uint32_t>(start));
    if (!placed_) (void)in.skip(in.remaining() + 1);  // marks the reader failed
}

uint16_t BlockReader::u16le() {
    uint8_t b[2];
    bytes(b, sizeof b);
    return stored_le16(b);
}

uint32_t BlockReader::u32le() {
    uint8_t b[4];
    bytes(b, sizeof b);
    return stored_le32(b);
}

void BlockReader::bytes(uint8_t* out, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) out[i] = u8();
}

void BlockReader::skip(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) (void)u8();
}
