/*
 * Runs the machine's BIOS interrupt handlers through the platform calls a program would use,
 * checking the tick count and that no interrupt stays in service on either PIC.
 */
#include "emu/chips/bios.h"

#include <gtest/gtest.h>

#include "emu/core/machine.h"
#include "platform/host/backend.h"

namespace {

int irq2_calls = 0;

class Bios : public ::testing::Test {
  protected:
    // Declared before `installed`, which is built from it and destroyed first.
    emu::Machine machine{emu::test_config()};
    PlatformInstall installed{machine};
};

TEST_F(Bios, TimerHandlerCountsTicksAndEndsTheInterrupt) {
    machine.run_for(emu::from_ms(1000));
    EXPECT_EQ(machine.bios().ticks(), 18u);  // 1193182 / 65536 = 18.2 a second
    EXPECT_EQ(machine.pic().master().isr(), 0);
    EXPECT_EQ(far_read16(FarPtr{0x0040, 0x6C}), 18);
}

TEST_F(Bios, TickCountWrapsAtMidnight) {
    machine.ram().write32(emu::Bios::TICKS_ADDRESS, emu::Bios::TICKS_PER_DAY - 1);
    // One tick takes 54.9 ms, so 60 ms holds exactly one.
    machine.run_for(emu::from_ms(60));
    EXPECT_EQ(machine.bios().ticks(), 0u);
    EXPECT_EQ(machine.ram().read8(emu::Bios::MIDNIGHT_ADDRESS), 1);
}

TEST_F(Bios, UnhandledInterruptLineIsEndedSoLowerOnesStillCome) {
    machine.pic().raise(10);  // nobody hooked IRQ 10; the line is masked by the BIOS
    port_out(0xA1, 0x00);
    EXPECT_EQ(machine.pic().master().isr(), 0);
    EXPECT_EQ(machine.pic().slave().isr(), 0);
}

TEST_F(Bios, Irq9ReachesTheHandlerOnVector0A) {
    irq2_calls = 0;
    // This handler ends the interrupt only at the master, so the slave's must be ended on the way
    // here.
    vector_set(0x0A, vector_entry([] {
                   ++irq2_calls;
                   port_out(0x20, 0x20);
               }));
    port_out(0x21, 0xB8);
    machine.pic().raise(2);  // a card set to IRQ 2 drives line 9
    (void)port_in(0x61);
    EXPECT_EQ(irq2_calls, 1);
    EXPECT_EQ(machine.pic().master().isr(), 0);
    EXPECT_EQ(machine.pic().slave().isr(), 0);
}

}  // namespace
