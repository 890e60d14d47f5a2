#include "emu/chips/pit.h"

#include <gtest/gtest.h>

namespace {

class Pit : public ::testing::Test {
  protected:
    emu::Clock clock{emu::TimeMode::deterministic};
    emu::FaultCounters faults;
    emu::PicPair pic{faults};
    emu::Scheduler scheduler;
    emu::Pit8254 pit{clock, pic, scheduler};

    // Moves to input clock `c`, raising whatever fell due on the way.
    void at(int64_t c) {
        clock.advance_to(emu::time_of_pit_clock(c));
        scheduler.run_all_due(clock.now());
    }
    [[nodiscard]] int64_t now() const { return emu::pit_clock_at(clock.now()); }
    void write_count(uint16_t port, uint16_t count) {
        pit.write(port, static_cast<uint8_t>(count));
        pit.write(port, static_cast<uint8_t>(count >> 8));
    }
    [[nodiscard]] uint16_t read_count(uint16_t port) {
        uint8_t low = pit.read(port);
        return static_cast<uint16_t>(low | (pit.read(port) << 8));
    }
    // Takes a pending IRQ 0 as the CPU would; true when there was one.
    bool take_irq0() {
        if (!(pic.master().irr() & 1)) return false;
        pic.acknowledge();
        pic.write(0x20, 0x20);
        return true;
    }
};

TEST_F(Pit, BiosRateRaisesIrq0Every65536Clocks) {
    at(65536);
    EXPECT_FALSE(take_irq0());
    at(65537);
    EXPECT_TRUE(take_irq0());
    at(2 * 65536 + 1);
    EXPECT_TRUE(take_irq0());
}

TEST_F(Pit, Mode0FiresOncePerCountWritten) {
    at(1000);
    pit.write(0x43, 0x30);
    write_count(0x40, 500);  // loads at clock 1001, runs out 500 clocks later
    at(1500);
    EXPECT_FALSE(take_irq0());
    EXPECT_FALSE(pit.out(0));
    at(1501);
    EXPECT_TRUE(pit.out(0));
    EXPECT_TRUE(take_irq0());
    at(1501 + 3 * 65536);  // the count wraps on, the output stays high: no second IRQ
    EXPECT_FALSE(take_irq0());
    EXPECT_TRUE(pit.out(0));

    write_count(0x40, 10);  // a new count: output low again, one more IRQ
    EXPECT_FALSE(pit.out(0));
    int64_t written = now();
    at(written + 10);
    EXPECT_FALSE(take_irq0());
    at(written + 11);
    EXPECT_TRUE(take_irq0());
    EXPECT_EQ(faults.dropped_irqs, 0u);
}

TEST_F(Pit, Mode0CountsDownAndCountZeroMeans65536) {
    pit.write(0x43, 0x30);
    write_count(0x40, 0);
    int64_t start = now() + 1;
    at(start + 100);
    pit.write(0x43, 0x00);
    EXPECT_EQ(read_count(0x40), 65536 - 100);
    at(start + 65536);
    EXPECT_TRUE(take_irq0());
}

TEST_F(Pit, Mode0ControlWordWithdrawsAPendingTick) {
    at(65537);  // the BIOS tick is pending
    pit.write(0x43, 0x30);
    EXPECT_FALSE(take_irq0());
}

TEST_F(Pit, Mode2ReloadsAndRewritesTakeEffectAtTheNextReload) {
    pit.write(0x43, 0x34);
    write_count(0x40, 1000);
    int64_t start = now() + 1;
    for (int period = 1; period <= 5; ++period) {
        at(start + period * 1000 - 1);
        EXPECT_FALSE(take_irq0()) << period;
        at(start + period * 1000);
        EXPECT_TRUE(take_irq0()) << period;
    }
    at(start + 5000 + 250);
    write_count(0x40, 300);  // applies after the running period
    at(start + 6000);
    EXPECT_TRUE(take_irq0());
    at(start + 6299);
    EXPECT_FALSE(take_irq0());
    at(start + 6300);
    EXPECT_TRUE(take_irq0());
}

TEST_F(Pit, Mode2TicksThatNobodyTakesAreDropped) {
    pit.write(0x43, 0x34);
    write_count(0x40, 100);
    at(now() + 1 + 1000);  // ten edges, none taken
    EXPECT_TRUE(take_irq0());
    EXPECT_EQ(faults.dropped_irqs, 9u);
}

TEST_F(Pit, Mode2CountReadsFromNDownToOne) {
    pit.write(0x43, 0x34);
    write_count(0x40, 10);
    int64_t start = now() + 1;
    at(start);
    EXPECT_EQ(pit.count(0), 10);
    at(start + 9);
    EXPECT_EQ(pit.count(0), 1);
    EXPECT_FALSE(pit.out(0));  // low for the one clock before the reload
    at(start + 10);
    EXPECT_EQ(pit.count(0), 10);
    EXPECT_TRUE(pit.out(0));
}

TEST_F(Pit, LatchHoldsUntilReadAndRepeatLatchesAreIgnored) {
    pit.write(0x43, 0x34);
    write_count(0x40, 40000);
    int64_t start = now() + 1;
    at(start + 100);
    pit.write(0x43, 0x00);
    at(start + 200);
    pit.write(0x43, 0x00);  // ignored: the first latch has not been read
    EXPECT_EQ(pit.read(0x40), static_cast<uint8_t>(39900 & 0xFF));
    at(start + 300);
    EXPECT_EQ(pit.read(0x40), static_cast<uint8_t>(39900 >> 8));
    EXPECT_EQ(read_count(0x40), 39700);  // unlatched again: live
}

TEST_F(Pit, LowOnlyAndHighOnlyAccess) {
    pit.write(0x43, 0x14);  // counter 0, low byte only, mode 2
    pit.write(0x40, 200);
    at(now() + 1 + 50);
    EXPECT_EQ(pit.read(0x40), 150);
    EXPECT_EQ(pit.read(0x40), 150);
    pit.write(0x43, 0x24);  // high byte only
    pit.write(0x40, 0x02);
    int64_t start = now() + 1;
    at(start + 1);
    EXPECT_EQ(pit.count(0), 0x1FF);
    EXPECT_EQ(pit.read(0x40), 0x01);
}

TEST_F(Pit, ReadBackLatchesStatusAndCount) {
    pit.write(0x43, 0xB0);  // counter 2, lo/hi, mode 0
    EXPECT_EQ(pit.read(0x43), 0xFF);
    pit.write(0x43, 0xC8);                   // read-back count and status of counter 2
    EXPECT_EQ(pit.read(0x42) & 0x7F, 0x70);  // null count, lo/hi, mode 0
    write_count(0x42, 1234);
    pit.write(0x61, 0x01);
    at(now() + 2);
    pit.write(0x43, 0xE8);            // status only
    EXPECT_EQ(pit.read(0x42), 0x30);  // OUT low, count loaded, lo/hi, mode 0
}

TEST_F(Pit, Channel2CountsOnlyWithItsGate) {
    pit.write(0x61, 0x00);
    pit.write(0x43, 0xB0);
    write_count(0x42, 100);
    at(now() + 500);
    EXPECT_EQ(pit.count(2), 100);  // gate low: held
    EXPECT_EQ(pit.read(0x61) & 0x20, 0);
    pit.write(0x61, 0x01);
    int64_t opened = now();
    at(opened + 60);
    pit.write(0x61, 0x00);
    uint16_t paused = pit.count(2);
    EXPECT_NEAR(paused, 40, 1);
    at(opened + 1000);
    EXPECT_EQ(pit.count(2), paused);
    pit.write(0x61, 0x01);
    at(now() + paused + 1);
    EXPECT_EQ(pit.read(0x61) & 0x20, 0x20);  // OUT 2 rose
    EXPECT_EQ(pit.read(0x61) & 0x01, 0x01);
}

TEST_F(Pit, FrameMeasurementReadsTheCountReachedAtTheControlWord) {
    // The timer calibration: counter 2 free-running in mode 2 from 0, then 0xB0 and a read.
    pit.write(0x61, 0x01);
    pit.write(0x43, 0xB4);
    write_count(0x42, 0);
    at(now() + 1 + 17000);
    pit.write(0x43, 0xB0);
    at(now() + 50);  // the reads come a little later
    uint16_t count = read_count(0x42);
    EXPECT_EQ(static_cast<uint16_t>(0 - count), 17000);
}

TEST_F(Pit, GateRestartsRateGenerator) {
    pit.write(0x61, 0x01);
    pit.write(0x43, 0xB4);
    write_count(0x42, 1000);
    at(now() + 1 + 300);
    EXPECT_EQ(pit.count(2), 700);
    pit.write(0x61, 0x00);
    EXPECT_TRUE(pit.out(2));
    pit.write(0x61, 0x01);
    at(now() + 1);
    EXPECT_EQ(pit.count(2), 1000);
}

}  // namespace
