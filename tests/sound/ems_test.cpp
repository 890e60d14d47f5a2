// The EMS layer against the emulated EMS driver.
#include "sound/ems.h"

#include <gtest/gtest.h>

#include <vector>

#include "sound/sound_machine.h"

namespace {

// Keeps the registers of every interrupt 67h call on their way in.
class Int67Log : public RecordingBackend {
  public:
    using RecordingBackend::RecordingBackend;
    void int67(Registers& registers) override {
        calls.push_back(registers);
        RecordingBackend::int67(registers);
    }
    std::vector<Registers> calls;
};

emu::MachineConfig with_pages(uint16_t pages) {
    emu::MachineConfig config = emu::test_config();
    config.ems_pages = pages;
    return config;
}

TEST(Ems, InitPrintsTheDriversVersionAndPagesOnce) {
    SoundMachine pc{with_pages(2048)};
    ASSERT_NE(ems_alloc_pages(548), -1);
    EXPECT_EQ(ems_init(), 1);
    EXPECT_EQ(pc.console(),
              "EMS version 4.0 detected. Total 2048 pages, free 1500 pages. (fseg E000)\n");
    EXPECT_EQ(ems_present, 1);
    EXPECT_EQ(ems_page_frame, 0xE000);

    pc.console().clear();
    EXPECT_EQ(ems_init(), 1);
    EXPECT_EQ(pc.console(), "");
}

TEST(Ems, NoDriverMeansNoEms) {
    SoundMachine pc{with_pages(0)};
    EXPECT_EQ(ems_init(), 0);
    EXPECT_EQ(pc.console(), "No EMS detected.\n");
    EXPECT_EQ(ems_present, 0);
}

TEST(Ems, BytesAreRoundedUpToWholePages) {
    SoundMachine pc;
    Int67Log log{pc.recorder()};
    PlatformInstall installed{log};
    EXPECT_NE(ems_alloc_bytes(16384), -1);
    EXPECT_NE(ems_alloc_bytes(16385), -1);
    EXPECT_EQ(ems_alloc_bytes(0), -1);           // the driver refuses a handle of no pages
    EXPECT_EQ(ems_alloc_bytes(0xFFFFFFFF), -1);  // more pages than a call can ask for
    ASSERT_EQ(log.calls.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(log.calls[i].ax, 0x4300) << i;
    EXPECT_EQ(log.calls[0].bx, 1);
    EXPECT_EQ(log.calls[1].bx, 2);
    EXPECT_EQ(log.calls[2].bx, 0);
}

TEST(Ems, EachOperationIsOneCallWithItsRegisters) {
    SoundMachine pc;
    Int67Log log{pc.recorder()};
    PlatformInstall installed{log};
    int16_t handle = ems_alloc_pages(4);
    ASSERT_GT(handle, 0);
    uint16_t h = static_cast<uint16_t>(handle);
    ems_map(handle, 3, 0);
    EXPECT_EQ(ems_save_map(handle), 0);
    EXPECT_EQ(ems_restore_map(handle), 0);
    ems_free(handle);
    EXPECT_EQ(ems_alloc_pages(60000), -1);
    struct Expected {
        uint16_t ax, bx, dx;
    };
    std::vector<Expected> expected{{0x4300, 4, 0}, {0x4400, 3, h}, {0x4700, 0, h},
                                   {0x4800, 0, h}, {0x4500, 0, h}, {0x4300, 60000, 0}};
    ASSERT_EQ(log.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log.calls[i].ax, expected[i].ax);
        EXPECT_EQ(log.calls[i].bx, expected[i].bx);
        EXPECT_EQ(log.calls[i].dx, expected[i].dx);
    }
}

// What the mixer relies on: pages of a handle mapped one at a time into physical page 0,
// and the main program's mapping brought back by save and restore.
TEST(Ems, SavedMappingComesBack) {
    SoundMachine pc;
    ASSERT_EQ(ems_init(), 1);
    int16_t ours = ems_alloc_pages(1);
    int16_t theirs = ems_alloc_pages(2);
    ems_map(ours, 0, 0);
    far_write8(FarPtr{ems_page_frame, 0}, 0x11);
    ems_map(theirs, 1, 0);
    far_write8(FarPtr{ems_page_frame, 0}, 0x22);
    ems_map(ours, 0, 0);
    ASSERT_EQ(ems_save_map(theirs), 0);
    ems_map(theirs, 1, 0);
    EXPECT_EQ(far_read8(FarPtr{ems_page_frame, 0}), 0x22);
    ASSERT_EQ(ems_restore_map(theirs), 0);
    EXPECT_EQ(far_read8(FarPtr{ems_page_frame, 0}), 0x11);
}

}  // namespace
