#include "emu/chips/dma.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Dma : public ::testing::Test {
  protected:
    emu::Memory memory;
    emu::FaultCounters faults;
    emu::DmaPair dma{memory, faults};

    // The driver's sequence: mask, mode, flip-flop, address, page, flip-flop, count, unmask.
    void program(int channel, uint32_t physical, uint32_t bytes, uint8_t mode) {
        bool words = channel >= 4;
        uint16_t base = words ? 0xC0 : 0x00;
        uint16_t step = words ? 2 : 1;
        uint16_t mask_port = words ? 0xD4 : 0x0A;
        uint16_t mode_port = words ? 0xD6 : 0x0B;
        uint16_t flip_port = words ? 0xD8 : 0x0C;
        static const uint16_t page_ports[] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
        uint16_t address = static_cast<uint16_t>(words ? physical >> 1 : physical);
        uint16_t count = static_cast<uint16_t>((words ? bytes / 2 : bytes) - 1);
        uint16_t address_port = static_cast<uint16_t>(base + (channel & 3) * 2 * step);
        uint16_t count_port = static_cast<uint16_t>(address_port + step);
        dma.write(mask_port, static_cast<uint8_t>(0x04 | (channel & 3)));
        dma.write(mode_port, static_cast<uint8_t>(mode | (channel & 3)));
        dma.write(flip_port, 0);
        dma.write(address_port, static_cast<uint8_t>(address));
        dma.write(address_port, static_cast<uint8_t>(address >> 8));
        dma.write(page_ports[channel], static_cast<uint8_t>(physical >> 16));
        dma.write(flip_port, 0);
        dma.write(count_port, static_cast<uint8_t>(count));
        dma.write(count_port, static_cast<uint8_t>(count >> 8));
        dma.write(mask_port, static_cast<uint8_t>(channel & 3));
    }
    uint16_t read_count(uint16_t port, uint16_t flip_port) {
        dma.write(flip_port, 0xFF);
        uint8_t low = dma.read(port);
        return static_cast<uint16_t>(low | (dma.read(port) << 8));
    }
    void fill(uint32_t physical, size_t bytes, uint8_t first) {
        for (size_t i = 0; i < bytes; ++i)
            memory.write8(physical + static_cast<uint32_t>(i), static_cast<uint8_t>(first + i));
    }
};

TEST_F(Dma, CountFallsAsBytesArePulled) {
    fill(0x23400, 16, 10);
    program(1, 0x23400, 16, 0x48);
    std::vector<uint8_t> out(6);
    ASSERT_EQ(dma.channel(1).pull(out.data(), 6), 6u);
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(read_count(0x03, 0x0C), 9);
    dma.write(0x0C, 0);
    EXPECT_EQ(dma.read(0x02), 0x06);  // the address moved on too
    EXPECT_EQ(dma.read(0x02), 0x34);
}

TEST_F(Dma, SingleCycleStopsAtTerminalCountAndMasksItself) {
    fill(0x30000, 8, 0);
    program(3, 0x30000, 8, 0x48);
    std::vector<uint8_t> out(20);
    EXPECT_EQ(dma.channel(3).pull(out.data(), 20), 8u);
    EXPECT_TRUE(dma.channel(3).masked());
    EXPECT_EQ(read_count(0x07, 0x0C), 0xFFFF);
    EXPECT_EQ(dma.channel(3).current_address(), 8);  // one past the end
    EXPECT_EQ(dma.channel(3).pull(out.data(), 1), 0u);
    EXPECT_EQ(dma.read(0x08) & 0x08, 0x08);  // terminal count in the status...
    EXPECT_EQ(dma.read(0x08) & 0x08, 0);     // ...cleared by reading it
}

TEST_F(Dma, AutoInitReloadsAndKeepsGoing) {
    fill(0x40000, 4, 1);
    program(1, 0x40000, 4, 0x58);
    std::vector<uint8_t> out(10);
    EXPECT_EQ(dma.channel(1).pull(out.data(), 10), 10u);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
    EXPECT_FALSE(dma.channel(1).masked());
    EXPECT_EQ(dma.channel(1).terminal_counts(), 2u);
    EXPECT_EQ(read_count(0x03, 0x0C), 1);
}

TEST_F(Dma, EightBitAddressWrapsInsideItsPage) {
    memory.write8(0x5FFFF, 0xAA);
    memory.write8(0x50000, 0xBB);
    memory.write8(0x60000, 0xCC);
    program(0, 0x5FFFF, 2, 0x48);
    uint8_t out[2];
    EXPECT_EQ(dma.channel(0).pull(out, 2), 2u);
    EXPECT_EQ(out[0], 0xAA);
    EXPECT_EQ(out[1], 0xBB);
}

TEST_F(Dma, PagesAboveTheMemoryReadAsFloatingBus) {
    program(1, 0xFF0000, 4, 0x48);
    program(7, 0xFFFFF0, 4, 0x48);
    uint8_t out[4];
    EXPECT_EQ(dma.channel(1).pull(out, 4), 4u);
    EXPECT_EQ(out[3], 0xFF);
    EXPECT_EQ(dma.channel(7).pull(out, 4), 4u);
    EXPECT_EQ(out[0], 0xFF);
}

TEST_F(Dma, WordChannelCountsWordsAt128KiBPages) {
    // Channel 5 with a 4000-byte buffer at 23450h: address 1A28h, page 2, count 1999.
    fill(0x23450, 8, 0x10);
    program(5, 0x23450, 4000, 0x58);
    dma.write(0xD8, 0);
    uint8_t low = dma.read(0xC4);
    EXPECT_EQ(low | (dma.read(0xC4) << 8), 0x1A28);
    EXPECT_EQ(dma.read(0x8B), 0x02);
    EXPECT_EQ(read_count(0xC6, 0xD8), 1999);
    uint8_t out[5];
    EXPECT_EQ(dma.channel(5).pull(out, 5), 4u);  // whole words only
    EXPECT_EQ(out[0], 0x10);
    EXPECT_EQ(out[3], 0x13);
    EXPECT_EQ(read_count(0xC6, 0xD8), 1997);
}

TEST_F(Dma, NothingMovesWhileMaskedOrNotReadingMemory) {
    program(1, 0x20000, 16, 0x48);
    uint8_t out[4];
    dma.write(0x0A, 0x05);
    EXPECT_EQ(dma.channel(1).pull(out, 4), 0u);
    dma.write(0x0A, 0x01);
    EXPECT_EQ(dma.channel(1).pull(out, 4), 4u);
    dma.write(0x0B, 0x45);  // write to memory: a recording, which moves nothing here
    EXPECT_EQ(dma.channel(1).pull(out, 4), 0u);
}

TEST_F(Dma, MaskRegistersAndCascade) {
    program(1, 0x20000, 16, 0x48);
    uint8_t out[1];
    dma.write(0x0F, 0x02);
    EXPECT_TRUE(dma.channel(1).masked());
    dma.write(0x0E, 0);
    EXPECT_FALSE(dma.channel(1).masked());
    dma.write(0xD4, 0x04);  // masking the cascade channel cuts off the first controller
    EXPECT_EQ(dma.channel(1).pull(out, 1), 0u);
    dma.write(0xD4, 0x00);
    EXPECT_EQ(dma.channel(1).pull(out, 1), 1u);
    dma.write(0x0D, 0);  // master clear masks everything
    EXPECT_TRUE(dma.channel(1).masked());
}

TEST_F(Dma, FlipFlopAlternatesOnEveryAccess) {
    dma.write(0x0C, 0);
    dma.write(0x02, 0x34);
    dma.write(0x02, 0x12);
    dma.write(0x0C, 0);
    EXPECT_EQ(dma.read(0x02), 0x34);
    dma.write(0x03, 0x78);  // the count port shares the flip-flop: this is its high byte
    EXPECT_EQ(dma.channel(1).current_count(), 0x7800);
}

TEST_F(Dma, UnderrunCountsSoundThatWasNotRefilled) {
    fill(0x20000, 64, 1);
    program(1, 0x20000, 64, 0x58);
    std::vector<uint8_t> out(64);
    dma.channel(1).pull(out.data(), 64);
    EXPECT_EQ(faults.dma_underrun_bytes, 0u);
    fill(0x20000, 32, 100);  // only the first half refilled
    dma.channel(1).pull(out.data(), 64);
    EXPECT_EQ(faults.dma_underrun_bytes, 32u);

    for (uint32_t i = 0; i < 64; ++i) memory.write8(0x20000 + i, 0x80);  // silence twice
    dma.channel(1).pull(out.data(), 64);
    dma.channel(1).pull(out.data(), 64);
    EXPECT_EQ(faults.dma_underrun_bytes, 32u);
}

// A low-rate sample on a 16-bit stereo card holds each value over several frames; when such
// a frame, and a few bytes of the next, equal what played there a pass before, nothing was
// left unrefilled. A stale stretch of changing sound after a held frame still counts.
TEST_F(Dma, UnderrunIgnoresAHeldFrameMeetingItsOldValue) {
    const uint8_t held[] = {0x80, 0xE6, 0x00, 0x00};
    for (uint32_t i = 0; i < 64; ++i) memory.write8(0x20000 + i, static_cast<uint8_t>(i * 5));
    for (uint32_t i = 0; i < 19; ++i) memory.write8(0x20000 + i, held[i % 4]);
    program(1, 0x20000, 64, 0x58);
    std::vector<uint8_t> out(64);
    dma.channel(1).pull(out.data(), 64);
    for (uint32_t i = 19; i < 64; ++i) memory.write8(0x20000 + i, static_cast<uint8_t>(i * 3));
    dma.channel(1).pull(out.data(), 64);  // 4 frames and 3 bytes as before, then new sound
    EXPECT_EQ(faults.dma_underrun_bytes, 0u);
    dma.channel(1).pull(out.data(), 64);  // all of it as before
    EXPECT_EQ(faults.dma_underrun_bytes, 64u);
}

}  // namespace
