#include "modlib/padded_block.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void expect_filler_behind(const uint8_t* bytes, uint16_t size, uint8_t filler) {
    for (uint32_t i = 0; i < PaddedBlock::PADDING; ++i) {
        EXPECT_EQ(bytes[size + i], filler) << "padding byte " << i << " behind " << size;
    }
}

TEST(PaddedBlock, FillerStandsBehindEveryBlockOfAReusedBuffer) {
    struct Case {
        uint16_t size;
        uint8_t filler;
    };
    // After a first large block every later one lies over bytes it wrote: smaller blocks, a
    // block of nothing, larger ones inside the buffer, then one past it and the largest.
    const Case cases[] = {{9000, 0x80}, {100, 0x00},  {40, 0xFF},    {0, 0x00},     {41, 0x00},
                          {4000, 0x55}, {8999, 0x00}, {12000, 0x01}, {65535, 0x7F}, {0, 0x00}};
    PaddedBlock block;
    for (const Case& c : cases) {
        uint8_t* bytes = block.room(c.size, c.filler);
        ASSERT_NE(bytes, nullptr);
        expect_filler_behind(bytes, c.size, c.filler);
        // What this block holds must not show through a later block's padding.
        std::memset(bytes, 0xA5, c.size);
    }
}

TEST(PaddedBlock, RoomIsGivenAgainAfterClear) {
    PaddedBlock block;
    ASSERT_NE(block.room(5000, 0x11), nullptr);
    block.clear();
    uint8_t* bytes = block.room(20, 0x22);
    ASSERT_NE(bytes, nullptr);
    expect_filler_behind(bytes, 20, 0x22);
}

}  // namespace
