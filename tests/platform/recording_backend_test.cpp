/*
 * Sends port, memory and interrupt calls through a recorder placed in front of the emulated
 * machine, then checks the recorder's log and the machine's state. A port read takes its value
 * from the script first, then from the answer function, then from the machine, and is logged
 * whichever of them supplied it.
 */
#include "platform/host/recording_backend.h"

#include <gtest/gtest.h>

#include <sstream>

#include "emu/core/machine.h"

namespace {

using Kind = PortAccess::Kind;

class PortRecording : public ::testing::Test {
  protected:
    // Declared in order of dependence: each member is built from the one before it and destroyed
    // before it.
    emu::Machine machine{emu::test_config()};
    RecordingBackend recorder{machine};
    PlatformInstall installed{recorder};
};

TEST_F(PortRecording, RecordsEveryAccessInOrderAndPassesItOn) {
    port_out(0x21, 0xBC);
    EXPECT_EQ(port_in(0x21), 0xBC);  // unscripted: the machine's PIC answers
    port_out_word(0x22C, 0x1234);
    EXPECT_EQ(port_in_word(0x300), 0xFFFF);
    EXPECT_EQ(recorder.accesses(), (std::vector<PortAccess>{{Kind::out, 0x21, 0xBC},
                                                            {Kind::in, 0x21, 0xBC},
                                                            {Kind::out_word, 0x22C, 0x1234},
                                                            {Kind::in_word, 0x300, 0xFFFF}}));
    EXPECT_EQ(machine.pic().master().imr(), 0xBC);
    // The read of 0x21 gave the same value but is left out, so one entry remains.
    EXPECT_EQ(recorder.writes_to(0x21), (std::vector<uint16_t>{0xBC}));
    recorder.clear();
    EXPECT_TRUE(recorder.accesses().empty());
}

TEST_F(PortRecording, ScriptedReadsComeFirstThenTheAnswerThenTheMachine) {
    recorder.script_reads(0x22E, {0x80, 0x00});
    recorder.answer_reads([](uint16_t port, uint16_t& value) {
        if (port != 0x22E) return false;
        value = 0x7F;
        return true;
    });
    EXPECT_EQ(port_in(0x22E), 0x80);
    EXPECT_EQ(port_in(0x22E), 0x00);
    EXPECT_EQ(port_in(0x22E), 0x7F);
    EXPECT_EQ(port_in(0x22A), 0xFF);
    recorder.answer_reads(nullptr);
    EXPECT_EQ(port_in(0x22E), 0xFF);
    // Four reads of 0x22E and one of 0x22A make five.
    EXPECT_EQ(recorder.accesses_in(0x22A, 5).size(), 5u);
}

TEST_F(PortRecording, EverythingElseReachesTheMachine) {
    uint16_t segment = dos_alloc(64);
    far_write8(FarPtr{segment, 0}, 7);
    EXPECT_EQ(machine.ram().read8(segment * 16u), 7);
    // EMS function 46h, get version: AH comes back 0 for success and AL 40h for 4.0.
    Registers registers{0x4600, 0, 0, 0, 0, 0, 0};
    int67(registers);
    EXPECT_EQ(registers.ax, 0x0040);
    std::ostringstream text;
    text << PortAccess{Kind::out, 0x220, 0xD1};
    EXPECT_EQ(text.str(), "out(0x220, 0xd1)");
}

}  // namespace
