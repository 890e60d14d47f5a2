// DMA channel programming: the port sequence, the page-boundary rule, the count read-back
// against the emulated 8237, and buffers that never cross a 64 KiB page.
#include "drivers/dma.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/sound_machine.h"

namespace {

using K = PortAccess::Kind;

PortAccess out(uint16_t port, uint16_t value) {
    return PortAccess{K::out, port, value};
}

class Dma : public ::testing::Test {
  protected:
    SoundMachine pc;
};

TEST_F(Dma, WordChannelAddressesWordsAndCountsThem) {
    ASSERT_EQ(dma_program(5, FarPtr{0x2345, 0}, 4000, DMA_PLAY), 1);
    EXPECT_EQ(
        pc.recorder().accesses(),
        (std::vector<PortAccess>{out(0xD4, 0x05), out(0xD6, 0x49), out(0xD8, 0), out(0xC4, 0x28),
                                 out(0xC4, 0x1A), out(0x8B, 0x02), out(0xD8, 0), out(0xC6, 0xCF),
                                 out(0xC6, 0x07), out(0xD4, 0x01)}));
}

TEST_F(Dma, ByteChannelLoopIsProgrammedIntoTheEmulatedController) {
    ASSERT_EQ(dma_program(1, FarPtr{0x1234, 5}, 1000, DMA_PLAY_LOOP), 1);
    EXPECT_EQ(
        pc.recorder().accesses(),
        (std::vector<PortAccess>{out(0x0A, 0x05), out(0x0B, 0x59), out(0x0C, 0), out(0x02, 0x45),
                                 out(0x02, 0x23), out(0x83, 0x01), out(0x0C, 0), out(0x03, 0xE7),
                                 out(0x03, 0x03), out(0x0A, 0x01)}));
    emu::DmaChannel& channel = pc.machine().dma().channel(1);
    EXPECT_EQ(channel.physical_address(), 0x12345u);
    EXPECT_EQ(channel.current_count(), 999);
    EXPECT_TRUE(channel.auto_init());
    EXPECT_FALSE(channel.masked());
}

TEST_F(Dma, ModeByteFollowsTheTransferType) {
    struct Case {
        uint8_t type;
        uint16_t mode;
    };
    for (Case c : {Case{DMA_RECORD, 0x46}, Case{DMA_PLAY, 0x4A}, Case{DMA_RECORD_LOOP, 0x56},
                   Case{DMA_PLAY_LOOP, 0x5A}}) {
        pc.recorder().clear();
        ASSERT_EQ(dma_program(2, FarPtr{0x3000, 0}, 16, c.type), 1);
        EXPECT_EQ(pc.recorder().writes_to(0x0B), (std::vector<uint16_t>{c.mode})) << int{c.type};
    }
}

// 4000 bytes from 100 bytes below a page boundary: refused, and the hardware untouched.
TEST_F(Dma, BufferAcrossAPageIsRefused) {
    for (uint8_t channel : {uint8_t{1}, uint8_t{5}}) {
        EXPECT_EQ(dma_program(channel, FarPtr{0x1FF9, 0xC}, 4000, DMA_PLAY), 0);
    }
    EXPECT_EQ(dma_program(1, FarPtr{0x1FF9, 0xC}, 100, DMA_PLAY), 1);  // ends at the boundary
    EXPECT_EQ(pc.recorder().writes_to(0x0A).size(), 2u);
    EXPECT_TRUE(pc.recorder().writes_to(0xD4).empty());
}

// A channel, type or length no transfer can have would index past the channel table or
// program the controller's largest count; all are refused without a port access.
TEST_F(Dma, ImpossibleRequestsAreRefused) {
    EXPECT_EQ(dma_program(8, FarPtr{0x3000, 0}, 100, DMA_PLAY), 0);
    EXPECT_EQ(dma_program(1, FarPtr{0x3000, 0}, 100, 4), 0);
    EXPECT_EQ(dma_program(1, FarPtr{0x3000, 0}, 0, DMA_PLAY), 0);
    EXPECT_EQ(dma_program(5, FarPtr{0x3000, 0}, 1, DMA_PLAY), 0);
    dma_stop(8);
    EXPECT_EQ(dma_remaining(8), 0);
    EXPECT_TRUE(pc.recorder().accesses().empty());
}

TEST_F(Dma, StopMasksTheChannel) {
    ASSERT_EQ(dma_program(7, FarPtr{0x3000, 0}, 64, DMA_PLAY_LOOP), 1);
    pc.recorder().clear();
    dma_stop(7);
    EXPECT_EQ(pc.recorder().accesses(), (std::vector<PortAccess>{out(0xD4, 0x07)}));
    EXPECT_TRUE(pc.machine().dma().channel(7).masked());
}

TEST_F(Dma, RemainingFallsAsTheControllerIsPulled) {
    std::vector<uint8_t> pulled(1000);
    ASSERT_EQ(dma_program(1, FarPtr{0x3000, 0}, 4000, DMA_PLAY_LOOP), 1);
    EXPECT_EQ(dma_remaining(1), 3999);
    pc.machine().dma().channel(1).pull(pulled.data(), 1000);
    EXPECT_EQ(dma_remaining(1), 2999);

    ASSERT_EQ(dma_program(5, FarPtr{0x3000, 0}, 4000, DMA_PLAY_LOOP), 1);
    EXPECT_EQ(dma_remaining(5), 2 * 1999);
    pc.machine().dma().channel(5).pull(pulled.data(), 1000);
    EXPECT_EQ(dma_remaining(5), 2 * 1499);
}

// Two readings that differ by more than a few transfers were torn by the counter moving
// between its bytes; the read is repeated. Interrupts stay off while the count is read.
TEST_F(Dma, TornReadingIsReadAgain) {
    std::vector<uint16_t> bytes{0x00, 0x20, 0x00, 0x10, 0xF0, 0x0F, 0xE0, 0x0F};
    size_t next = 0;
    bool interrupts_seen = false;
    pc.recorder().answer_reads([&](uint16_t port, uint16_t& value) {
        if (port != 0x03 || next == bytes.size()) return false;
        interrupts_seen = interrupts_seen || pc.machine().interrupt_flag();
        value = bytes[next++];
        return true;
    });
    EXPECT_EQ(dma_remaining(1), 0x0FE0);
    EXPECT_EQ(next, bytes.size());
    EXPECT_FALSE(interrupts_seen);
    EXPECT_TRUE(pc.machine().interrupt_flag());
    EXPECT_EQ(pc.recorder().accesses().front(), out(0x0C, 0xFF));
}

class DmaBuffer : public Dma {
  protected:
    // Takes conventional memory up to `segment`, so that the next block starts there.
    void fill_up_to(uint16_t segment) {
        uint16_t first = dos_alloc(16);
        dos_free(first);
        ASSERT_LT(first, segment);
        ASSERT_EQ(dos_alloc(static_cast<uint32_t>(segment - first) * 16), first);
    }
};

TEST_F(DmaBuffer, BlockAcrossAPageMovesPastTheBoundary) {
    fill_up_to(0x1FFA);  // 96 bytes below 0x20000
    FarPtr buffer = dma_buffer_alloc(4000);
    ASSERT_NE(buffer.segment, 0);
    uint32_t first = far_linear(buffer);
    EXPECT_GE(first, 0x20000u);
    EXPECT_EQ(first >> 16, (first + 3999) >> 16);
    EXPECT_EQ(dma_program(1, buffer, 4000, DMA_PLAY_LOOP), 1);
    // The part below the boundary was given back.
    EXPECT_EQ(dos_alloc(96), 0x1FFA);
    dma_buffer_free(buffer);
}

TEST_F(DmaBuffer, NoRoomPastTheBoundaryMeansNone) {
    fill_up_to(0x1FFA);
    // A hole of 255 paragraphs: room for the first try, not for the second past 0x2000.
    uint16_t hole = dos_alloc(255 * 16);
    ASSERT_EQ(hole, 0x1FFA);
    while (dos_alloc(16) != 0) {
    }
    dos_free(hole);
    EXPECT_EQ(dma_buffer_alloc(4000).segment, 0);
    EXPECT_EQ(dos_alloc(4000), 0x1FFA);  // nothing of the attempt is still held
}

TEST_F(DmaBuffer, BlockInsideOnePageIsKeptAsAllocated) {
    fill_up_to(0x3000);
    FarPtr buffer = dma_buffer_alloc(8192);
    EXPECT_EQ(buffer.segment, 0x3000);
    EXPECT_EQ(buffer.offset, 0);
    EXPECT_EQ(dma_buffer_alloc(0).segment, 0);
}

}  // namespace
