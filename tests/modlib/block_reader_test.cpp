// A block of known length: it reads inside itself only, gives 0 past its end without
// failing, and lets the file's end show as a failed reader.
#include "modlib/block_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "helpers/test_files.h"

namespace {

const std::vector<uint8_t> BYTES = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

TEST(BlockReader, FieldsPastTheBlockReadAsZeroAndTheReaderStaysSound) {
    FilePtr file = open_bytes(BYTES);
    ByteReader in(file.get());
    BlockReader block(in, 1, 3);
    EXPECT_EQ(block.u16le(), 0x3322);
    EXPECT_EQ(block.u32le(), 0x44u);  // one byte left in the block, then zeros
    EXPECT_EQ(block.u8(), 0);
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.tell(), 4u);  // nothing past the block was read
}

TEST(BlockReader, ALengthSetFromTheBlocksOwnSizeCountsFromItsStart) {
    FilePtr file = open_bytes(BYTES);
    ByteReader in(file.get());
    BlockReader block(in, 2, 1);
    EXPECT_EQ(block.u8(), 0x33);
    block.set_length(3);
    EXPECT_EQ(block.u16le(), 0x5544);
    EXPECT_EQ(block.u8(), 0);
}

TEST(BlockReader, TheFilesEndInsideOrBeforeTheBlockFailsTheReader) {
    FilePtr file = open_bytes(BYTES);
    ByteReader in(file.get());
    BlockReader inside(in, 4, 8);
    EXPECT_EQ(inside.u32le(), 0x6655u);
    EXPECT_FALSE(in.ok());

    ByteReader again(file.get());
    BlockReader beyond(again, 7, 2);
    EXPECT_FALSE(again.ok());
    EXPECT_EQ(beyond.u16le(), 0);
}

}  // namespace
