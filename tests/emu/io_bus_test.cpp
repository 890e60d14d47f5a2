/*
 * Drives the port bus through a small fake device that logs what it is sent. Each test claims port
 * ranges for such devices and then checks where accesses land: on the owner, on nobody, or on a
 * mixture of the two. Word accesses get their own test, since the bus either passes them whole or
 * splits them into two byte accesses, low port first.
 */
#include "emu/core/io_bus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Register : public emu::PortDevice {
  public:
    explicit Register(bool words) : words_(words) {}
    uint8_t read(uint16_t port) override { return static_cast<uint8_t>(port); }
    void write(uint16_t port, uint8_t value) override { writes.push_back({port, value}); }
    bool takes_words(uint16_t) const override { return words_; }
    // Byte reads of 0x20 and 0x21 would combine to 0x2120, so 0x1234 can only come from a whole
    // word access.
    uint16_t read_word(uint16_t) override { return 0x1234; }
    void write_word(uint16_t port, uint16_t value) override { writes.push_back({port, value}); }

    std::vector<std::pair<uint16_t, uint16_t>> writes;

  private:
    bool words_;
};

TEST(IoBus, UnclaimedPortsFloatHigh) {
    emu::IoBus bus;
    EXPECT_EQ(bus.read(0x300), 0xFF);
    EXPECT_EQ(bus.read_word(0x300), 0xFFFF);
    bus.write(0x300, 1);
}

TEST(IoBus, ClaimsDoNotOverlap) {
    emu::IoBus bus;
    Register a{false};
    Register b{false};
    EXPECT_TRUE(bus.claim(0x220, 16, a));
    // The first claim covers 0x220 to 0x22F, so the two ranges share one port.
    EXPECT_FALSE(bus.claim(0x22F, 2, b));
    EXPECT_EQ(bus.owner(0x230), nullptr);  // the failed claim took nothing
    // The second port would be 0x10000, past the 16-bit port space.
    EXPECT_FALSE(bus.claim(0xFFFF, 2, b));
    bus.release(a);
    EXPECT_TRUE(bus.claim(0x22F, 2, b));
}

TEST(IoBus, WordAccessSplitsUnlessTheDeviceTakesWords) {
    emu::IoBus bus;
    Register bytes{false};
    Register words{true};
    ASSERT_TRUE(bus.claim(0x10, 2, bytes));
    ASSERT_TRUE(bus.claim(0x20, 2, words));
    EXPECT_EQ(bus.read_word(0x10), 0x1110);
    bus.write_word(0x10, 0xABCD);
    EXPECT_EQ(bytes.writes,
              (std::vector<std::pair<uint16_t, uint16_t>>{{0x10, 0xCD}, {0x11, 0xAB}}));
    EXPECT_EQ(bus.read_word(0x20), 0x1234);
    bus.write_word(0x20, 0xABCD);
    EXPECT_EQ(words.writes, (std::vector<std::pair<uint16_t, uint16_t>>{{0x20, 0xABCD}}));
    EXPECT_EQ(bus.read_word(0x11), 0xFF11);  // the high byte from an unclaimed port
}

}  // namespace
