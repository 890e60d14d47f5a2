#include "emu/chips/pic.h"

#include <gtest/gtest.h>

namespace {

class Pic : public ::testing::Test {
  protected:
    emu::FaultCounters faults;
    emu::PicPair pic{faults};

    void unmask_all() {
        pic.write(0x21, 0x00);
        pic.write(0xA1, 0x00);
    }
};

TEST_F(Pic, StartsAsTheBiosLeavesIt) {
    EXPECT_EQ(pic.read(0x21), 0xB8);
    EXPECT_EQ(pic.read(0xA1), 0xFD);
    pic.raise(0);
    ASSERT_TRUE(pic.pending());
    EXPECT_EQ(pic.acknowledge(), 0x08);
    pic.raise(9);
    ASSERT_FALSE(pic.pending());  // IRQ 0 still in service blocks everything below it
    pic.write(0x20, 0x20);
    ASSERT_TRUE(pic.pending());
    EXPECT_EQ(pic.acknowledge(), 0x71);
}

TEST_F(Pic, MaskedRequestWaitsUntilUnmasked) {
    pic.raise(5);
    EXPECT_FALSE(pic.pending());
    pic.write(0x21, 0xB8 & ~0x20);
    ASSERT_TRUE(pic.pending());
    EXPECT_EQ(pic.acknowledge(), 0x0D);
}

TEST_F(Pic, HigherPriorityInterruptsALowerOneInService) {
    unmask_all();
    pic.raise(5);
    EXPECT_EQ(pic.acknowledge(), 0x0D);
    pic.raise(7);
    EXPECT_FALSE(pic.pending());  // lower than the one in service
    pic.raise(3);
    ASSERT_TRUE(pic.pending());
    EXPECT_EQ(pic.acknowledge(), 0x0B);
    pic.write(0x20, 0x20);  // non-specific: ends the highest in service, IRQ 3
    EXPECT_FALSE(pic.pending());
    pic.write(0x20, 0x20);  // ends IRQ 5
    ASSERT_TRUE(pic.pending());
    EXPECT_EQ(pic.acknowledge(), 0x0F);
}

TEST_F(Pic, SlaveInterruptNeedsEndOfInterruptOnBothControllers) {
    unmask_all();
    pic.raise(10);
    EXPECT_EQ(pic.acknowledge(), 0x72);
    EXPECT_EQ(pic.master().isr(), 0x04);
    EXPECT_EQ(pic.slave().isr(), 0x04);
    pic.raise(11);
    pic.write(0xA0, 0x20);
    EXPECT_FALSE(pic.pending());  // the master still has input 2 in service
    pic.write(0x20, 0x20);
    ASSERT_TRUE(pic.pending());
    EXPECT_EQ(pic.acknowledge(), 0x73);
}

TEST_F(Pic, SlaveMaskAndCascadeMaskBothGate) {
    pic.write(0x21, 0xFF & ~0x04);  // only the cascade open
    pic.write(0xA1, 0xFF);
    pic.raise(12);
    EXPECT_FALSE(pic.pending());
    pic.write(0xA1, 0xEF);
    EXPECT_TRUE(pic.pending());
    pic.write(0x21, 0xFF);
    EXPECT_FALSE(pic.pending());
}

TEST_F(Pic, Irq2ArrivesAsIrq9) {
    pic.raise(2);
    ASSERT_TRUE(pic.pending());
    EXPECT_EQ(pic.acknowledge(), 0x71);
}

TEST_F(Pic, SpecificEndOfInterrupt) {
    unmask_all();
    pic.raise(4);
    pic.acknowledge();
    pic.raise(1);
    pic.acknowledge();
    pic.write(0x20, 0x64);  // ends IRQ 4 only
    EXPECT_EQ(pic.master().isr(), 0x02);
}

TEST_F(Pic, EdgeTriggeringAndDroppedRequests) {
    unmask_all();
    pic.raise(5);
    pic.raise(5);  // the line is still high: no new edge
    EXPECT_EQ(faults.dropped_irqs, 0u);
    pic.lower(5);
    pic.raise(5);  // the first request had been withdrawn by the low line
    EXPECT_EQ(faults.dropped_irqs, 0u);
    pic.pulse(5, 3);  // three edges before anything took the pending one
    EXPECT_EQ(faults.dropped_irqs, 3u);
    pic.acknowledge();
    pic.pulse(5);  // latched while IRQ 5 is in service: not dropped
    EXPECT_EQ(faults.dropped_irqs, 3u);
}

TEST_F(Pic, WithdrawnRequestIsNotTaken) {
    unmask_all();
    pic.raise(6);
    pic.lower(6);
    EXPECT_FALSE(pic.pending());
}

TEST_F(Pic, Ocw3SelectsIrrOrIsrAndInitialisationRebases) {
    unmask_all();
    pic.raise(3);
    pic.raise(1);
    EXPECT_EQ(pic.read(0x20), 0x0A);  // IRR by default
    pic.acknowledge();
    pic.write(0x20, 0x0B);
    EXPECT_EQ(pic.read(0x20), 0x02);
    pic.write(0x20, 0x0A);
    EXPECT_EQ(pic.read(0x20), 0x08);

    for (uint8_t value : {uint8_t{0x11}, uint8_t{0x50}, uint8_t{0x04}, uint8_t{0x01}})
        pic.write(value == 0x11 ? 0x20 : 0x21, value);
    EXPECT_EQ(pic.read(0x21), 0x00);
    pic.raise(6);
    EXPECT_EQ(pic.acknowledge(), 0x56);
}

TEST_F(Pic, AutomaticEndOfInterrupt) {
    for (uint8_t value : {uint8_t{0x11}, uint8_t{0x08}, uint8_t{0x04}, uint8_t{0x03}})
        pic.write(value == 0x11 ? 0x20 : 0x21, value);
    pic.raise(4);
    pic.acknowledge();
    EXPECT_EQ(pic.master().isr(), 0);
}

}  // namespace
