#include "emu/core/dos_memory.h"

#include <gtest/gtest.h>

namespace {

TEST(DosMemory, FirstFitInWholeParagraphs) {
    emu::DosMemory memory{0x1000, 0x2000};
    uint16_t a = memory.alloc(1);
    uint16_t b = memory.alloc(17);
    uint16_t c = memory.alloc(16);
    EXPECT_EQ(a, 0x1000);
    EXPECT_EQ(b, 0x1001);
    EXPECT_EQ(c, 0x1003);
    EXPECT_TRUE(memory.free(b));
    EXPECT_FALSE(memory.free(b));
    EXPECT_EQ(memory.alloc(32), 0x1001);  // fits the hole exactly
    EXPECT_EQ(memory.alloc(0x10000 * 16), 0);
    EXPECT_EQ(memory.largest_free_bytes(), (0x2000u - 0x1004u) * 16);
}

// Fuzz finding (WAV loader): a request near 4 GiB wrapped to a one-paragraph block.
TEST(DosMemory, FuzzFindingLargestRequestIsRefusedNotWrapped) {
    emu::DosMemory memory{0x1000, 0x2000};
    EXPECT_EQ(memory.alloc(0xFFFFFFFF), 0);
    EXPECT_EQ(memory.largest_free_bytes(), 0x1000u * 16);
}

TEST(DosMemory, ResizeInPlace) {
    emu::DosMemory memory{0x1000, 0x2000};
    uint16_t a = memory.alloc(160);
    uint16_t b = memory.alloc(16);
    EXPECT_FALSE(memory.resize(a, 161));  // b is in the way
    EXPECT_TRUE(memory.resize(a, 16));
    EXPECT_EQ(memory.alloc(16), a + 1);  // the freed tail is reused
    EXPECT_TRUE(memory.resize(b, 0x1000 * 16 - 16 * (b - 0x1000)));
    EXPECT_FALSE(memory.resize(b, 0x1000 * 16));
    EXPECT_FALSE(memory.resize(0x1500, 16));
}

TEST(DosMemory, ArenaLeavesRoomForABufferBelowAPageBoundary) {
    // A DMA buffer 100 bytes below the first 64 KiB boundary of the arena's second page.
    emu::DosMemory memory;
    uint16_t filler = memory.alloc(0x10000 - 100 + 4);
    ASSERT_NE(filler, 0);
    EXPECT_TRUE(memory.resize(filler, 0x10000 - 112));
    uint16_t buffer = memory.alloc(4000);
    EXPECT_EQ(buffer * 16u, 0x20000u - 112);
}

}  // namespace
