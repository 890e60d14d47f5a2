// A sub-reader of the ByteReader for one block of known length, such as a header that states
// its own size: reads stop at the block's end, past which every field reads as 0 without
// failing, so a block shorter than the fields known here leaves them 0 and a longer one is
// not read beyond them. The end of the file still shows as a failed ByteReader.
#pragma once

#include <cstdint>

#include "modlib/byte_reader.h"

class BlockReader {
  public:
    // Seeks `in` to `start`; a start past the end of the file fails `in` at once.
    BlockReader(ByteReader& in, uint64_t start, uint64_t length);

    // For blocks that begin with their own size: the block now ends `length` bytes after
    // its start.
    void set_length(uint64_t length) { end_ = start_ + length; }

    // Inline, as pattern data is read a byte at a time through it.
    [[nodiscard]] uint8_t u8() {
        if (position_ >= end_ || !placed_) return 0;
        ++position_;
        return in_.u8();
    }
    [[nodiscard]] uint16_t u16le();
    [[nodiscard]] uint32_t u32le();
    void bytes(uint8_t* out, uint32_t count);
    void skip(uint32_t count);

  private:
    // How many of the next `count` bytes lie inside the block.
    [[nodiscard]] uint32_t inside(uint32_t count) const;

    ByteReader& in_;
    uint64_t start_;
    uint64_t position_;
    uint64_t end_;
    bool placed_ = false;
};
