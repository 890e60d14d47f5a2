// The EMS driver as the EMS layer reaches it: through int 67h and the page frame.
#include "emu/chips/ems.h"

#include <gtest/gtest.h>

#include <cstring>

#include "emu/core/machine.h"
#include "platform/host/backend.h"

namespace {

// Sends int 67h calls to the expanded memory driver of an installed machine, then checks the
// returned registers and the bytes seen through the page frame at segment E000h. The helpers share
// one path: a call loads AX, BX and DX, the status comes back in AH, and allocating or mapping
// also expects that status to be zero. The machine is declared before its installation, which
// needs it already built. Two tests build a machine of their own to change the number of pages.
class Ems : public ::testing::Test {
  protected:
    emu::Machine machine{emu::test_config()};
    PlatformInstall installed{machine};

    Registers call(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
        Registers registers{ax, bx, 0, dx, 0, 0, 0};
        int67(registers);
        return registers;
    }
    static uint8_t status(const Registers& registers) {
        return static_cast<uint8_t>(registers.ax >> 8);
    }
    uint16_t allocate(uint16_t pages) {
        Registers result = call(0x4300, pages);
        // A helper that returns a value cannot use ASSERT, so after a failure the test runs on
        // with whatever DX holds.
        EXPECT_EQ(status(result), 0);
        return result.dx;
    }
    void map(uint16_t handle, uint16_t logical, uint8_t physical = 0) {
        EXPECT_EQ(status(call(static_cast<uint16_t>(0x4400 | physical), logical, handle)), 0);
    }
    static FarPtr frame(uint16_t offset) { return FarPtr{0xE000, offset}; }
};

TEST_F(Ems, DetectedByNameThroughItsVector) {
    FarPtr vector = vector_get(0x67);
    char name[9] = {};
    // The name sits at offset 10 of the vector's segment, whatever offset the vector itself has.
    for (uint16_t i = 0; i < 8; ++i)
        name[i] =
            static_cast<char>(far_read8(FarPtr{vector.segment, static_cast<uint16_t>(10 + i)}));
    EXPECT_STREQ(name, "EMMXXXX0");
}

TEST_F(Ems, StatusVersionFrameAndPageCounts) {
    EXPECT_EQ(status(call(0x4000)), 0);
    Registers version = call(0x4600);
    EXPECT_EQ(version.ax, 0x0040);
    Registers frame_segment = call(0x4100);
    EXPECT_EQ(status(frame_segment), 0);
    EXPECT_EQ(frame_segment.bx, 0xE000);
    allocate(10);
    Registers counts = call(0x4200);
    // BX counts free pages and DX the total: 64 - 10 = 54.
    EXPECT_EQ(counts.bx, 54);
    EXPECT_EQ(counts.dx, 64);
}

TEST_F(Ems, MappedPagesKeepTheirContents) {
    uint16_t handle = allocate(3);
    map(handle, 0);
    far_write16(frame(0), 0x1111);
    map(handle, 2);
    EXPECT_EQ(far_read16(frame(0)), 0);
    far_write16(frame(0), 0x2222);
    map(handle, 0);
    EXPECT_EQ(far_read16(frame(0)), 0x1111);
    // Frame pages are 4000h bytes apart, so physical page 3 starts at 3 * 4000h = C000h.
    map(handle, 2, 3);  // the fourth frame page, at E000:C000
    EXPECT_EQ(far_read16(frame(0xC000)), 0x2222);
}

TEST_F(Ems, SaveAndRestoreBringBackTheMapping) {
    uint16_t main_handle = allocate(2);
    uint16_t mixer_handle = allocate(1);
    map(main_handle, 1);
    far_write8(frame(5), 0x55);
    // The map is saved under the mixer's handle, although the page it holds belongs to the main
    // handle.
    EXPECT_EQ(status(call(0x4700, 0, mixer_handle)), 0);
    EXPECT_EQ(status(call(0x4700, 0, mixer_handle)), 0x8D);  // already saved
    map(mixer_handle, 0);
    far_write8(frame(5), 0x77);
    EXPECT_EQ(status(call(0x4800, 0, mixer_handle)), 0);
    EXPECT_EQ(far_read8(frame(5)), 0x55);
    EXPECT_EQ(status(call(0x4800, 0, mixer_handle)), 0x8E);  // nothing saved
    map(mixer_handle, 0);
    EXPECT_EQ(far_read8(frame(5)), 0x77);
}

TEST_F(Ems, StatusCodes) {
    uint16_t handle = allocate(2);
    struct Case {
        uint16_t ax, bx, dx;
        uint8_t status;
    };
    // The handle owns pages 0 and 1, so logical page 2 is the first bad one, and 62 pages stay
    // free, so 63 is refused though it is below the total.
    const Case cases[] = {
        {0x4300, 0, 0, 0x89},       // zero pages
        {0x4300, 65, 0, 0x87},      // more than the total
        {0x4300, 63, 0, 0x88},      // more than are free
        {0x4400, 2, handle, 0x8A},  // no such logical page
        {0x4404, 0, handle, 0x8B},  // no such physical page
        {0x4400, 0, 99, 0x83},      // no such handle
        {0x4500, 0, 0, 0x83},       // the system's handle cannot be freed
        {0x4800, 0, 200, 0x83},         {0x4900, 0, 0, 0x84},  // not a function of this driver
        {0x4400, 0xFFFF, handle, 0x00},                        // unmapping
    };
    for (const Case& c : cases)
        EXPECT_EQ(status(call(c.ax, c.bx, c.dx)), c.status) << std::hex << c.ax << " " << c.bx;

    EXPECT_EQ(status(call(0x4700, 0, handle)), 0);
    EXPECT_EQ(status(call(0x4500, 0, handle)), 0x86);  // a saved map is still held
    EXPECT_EQ(status(call(0x4800, 0, handle)), 0);
    EXPECT_EQ(status(call(0x4500, 0, handle)), 0);
    EXPECT_EQ(status(call(0x4500, 0, handle)), 0x83);
    // All 64 pages are free again, so the refused calls took none.
    EXPECT_EQ(call(0x4200).bx, 64);
}

TEST_F(Ems, RunsOutOfHandles) {
    emu::MachineConfig config = emu::test_config();
    config.ems_pages = 1000;
    emu::Machine big{config};
    emu::EmsDriver& ems = *big.ems();
    Registers registers{};
    // Handle 0 is the system's, which leaves HANDLES - 1 to allocate. One page each keeps pages
    // plentiful, so the last call fails for want of a handle.
    for (int i = 1; i < emu::EmsDriver::HANDLES; ++i) {
        registers = Registers{0x4300, 1, 0, 0, 0, 0, 0};
        ems.call(registers);
        ASSERT_EQ(registers.ax >> 8, 0);
    }
    registers = Registers{0x4300, 1, 0, 0, 0, 0, 0};
    ems.call(registers);
    EXPECT_EQ(registers.ax >> 8, 0x85);
}

TEST(EmsAbsent, NoNameWhenTheMachineHasNoEms) {
    emu::MachineConfig config = emu::test_config();
    config.ems_pages = 0;
    emu::Machine machine{config};
    PlatformInstall installed{machine};
    FarPtr vector = vector_get(0x67);
    // Taking the offset off the linear address gives the start of the segment, where the name
    // would be at 10.
    EXPECT_NE(
        std::memcmp(machine.memory() + far_linear(vector) - vector.offset + 10, "EMMXXXX0", 8), 0);
    Registers registers{0x4000, 0, 0, 0, 0, 0, 0};
    int67(registers);
    EXPECT_EQ(registers.ax, 0x4000);  // a bare IRET changes nothing
}

}  // namespace
