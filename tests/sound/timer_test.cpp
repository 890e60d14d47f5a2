// The timer service on the emulated 8254, 8259, VGA status port and BIOS timer handler, in
// deterministic time: what it programs, and when its clients really run.
#include "sound/timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "emu/core/time.h"
#include "sound/sound_machine.h"

namespace {

constexpr int64_t FRAME_TICKS = 17025;  // 449 lines of 900 dots at 28.322 MHz, in PIT clocks

emu::Machine* machine = nullptr;
std::vector<int64_t> slot_calls;  // PIT clocks at which the slot routine ran
std::vector<int64_t> retrace_calls;
std::vector<bool> in_retrace_at_call;
int pre_retrace_calls = 0;

int64_t now_in_pit_clocks() {
    return emu::pit_clock_at(machine->clock().now());
}

void record_slot() {
    slot_calls.push_back(now_in_pit_clocks());
}
void record_pre_retrace() {
    ++pre_retrace_calls;
}
void record_on_retrace() {
    retrace_calls.push_back(now_in_pit_clocks());
    in_retrace_at_call.push_back((port_in(0x3DA) & 8) != 0);
}

// The counts loaded into channel 0 (low byte, then high byte), in order.
std::vector<uint32_t> channel0_counts(const RecordingBackend& recorder) {
    std::vector<uint16_t> bytes = recorder.writes_to(0x40);
    std::vector<uint32_t> counts;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t count = static_cast<uint32_t>(bytes[i] | bytes[i + 1] << 8);
        counts.push_back(count == 0 ? 65536 : count);
    }
    return counts;
}

int64_t distance(int64_t a, int64_t b) {
    return a > b ? a - b : b - a;
}

std::vector<int64_t> intervals(const std::vector<int64_t>& times) {
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    return gaps;
}

class Timer : public ::testing::Test {
  protected:
    void SetUp() override {
        machine = &pc.machine();
        slot_calls.clear();
        retrace_calls.clear();
        in_retrace_at_call.clear();
        pre_retrace_calls = 0;
    }
    void TearDown() override {
        timer_exit();
        for (int16_t slot = 0; slot < TIMER_SLOT_COUNT; ++slot) timer_free(slot);
    }

    // Installs the service and gives one slot to record_slot.
    int16_t install_with_slot(uint8_t bpm) {
        timer_install();
        int16_t slot = timer_alloc();
        timer_set_callback(slot, record_slot);
        timer_set_bpm(slot, bpm);
        timer_enable(slot);
        return slot;
    }

    void run_pit_clocks(int64_t clocks) { pc.machine().run_for(emu::time_of_pit_clock(clocks)); }

    SoundMachine pc;
};

TEST_F(Timer, InstallMeasuresAFrameThenRunsChannelZeroAsAOneShot) {
    timer_install();
    std::vector<PortAccess> timer_ports;
    for (const PortAccess& access : pc.recorder().accesses()) {
        bool pit = access.port >= 0x40 && access.port <= 0x43;
        if (pit || access.port == 0x61) timer_ports.push_back(access);
    }
    using K = PortAccess::Kind;
    ASSERT_EQ(timer_ports.size(), 11u);
    uint16_t gate = timer_ports[0].value;
    uint16_t low = timer_ports[6].value;
    uint16_t high = timer_ports[7].value;
    EXPECT_EQ(timer_ports, (std::vector<PortAccess>{{K::in, 0x61, gate},
                                                    {K::out, 0x61, uint16_t(gate | 1)},
                                                    {K::out, 0x43, 0xB4},
                                                    {K::out, 0x42, 0x00},
                                                    {K::out, 0x42, 0x00},
                                                    {K::out, 0x43, 0xB0},
                                                    {K::in, 0x42, low},
                                                    {K::in, 0x42, high},
                                                    {K::out, 0x43, 0x30},
                                                    {K::out, 0x40, 0x00},
                                                    {K::out, 0x40, 0x00}}));
    int32_t frame = static_cast<uint16_t>(0 - (low | high << 8));
    EXPECT_NEAR(frame, FRAME_TICKS, 8);  // less the port accesses around the two waits
    EXPECT_EQ(timer_retrace_period(), frame - 1024);
    EXPECT_TRUE(timer_installed());
    EXPECT_NE(far_linear(vector_get(8)), far_linear(emu::Bios::TIMER_ENTRY));
}

TEST_F(Timer, SecondInstallKeepsTheFirstAndExitRestoresTheBiosRate) {
    timer_install();
    FarPtr handler = vector_get(8);
    int32_t period = timer_retrace_period();
    pc.recorder().clear();
    timer_install();
    EXPECT_TRUE(pc.recorder().accesses().empty());
    EXPECT_EQ(far_linear(vector_get(8)), far_linear(handler));
    EXPECT_EQ(timer_retrace_period(), period);

    timer_exit();
    using K = PortAccess::Kind;
    EXPECT_EQ(
        pc.recorder().accesses(),
        (std::vector<PortAccess>{{K::out, 0x43, 0x34}, {K::out, 0x40, 0}, {K::out, 0x40, 0}}));
    EXPECT_EQ(far_linear(vector_get(8)), far_linear(emu::Bios::TIMER_ENTRY));
    EXPECT_TRUE(pc.machine().interrupt_flag());
    EXPECT_FALSE(timer_installed());

    pc.recorder().clear();
    timer_exit();
    EXPECT_TRUE(pc.recorder().accesses().empty());
}

// The counts loaded from the first interrupt on, between the merged deadlines of a slot
// first due at `first` and then every `period` clocks, and the BIOS every 65536, all counted
// from the count loaded at install.
std::vector<uint32_t> merged_counts(int64_t first, uint32_t period, size_t how_many) {
    std::set<int64_t> deadlines;
    for (int64_t t = first; deadlines.size() < 4 * how_many; t += period) deadlines.insert(t);
    for (int64_t t = 65536; t < *deadlines.rbegin(); t += 65536) deadlines.insert(t);
    std::vector<uint32_t> counts;
    int64_t previous = *deadlines.begin();
    for (int64_t t : deadlines) {
        if (t == previous) continue;
        if (counts.size() == how_many) break;
        counts.push_back(static_cast<uint32_t>(t - previous));
        previous = t;
    }
    return counts;
}

TEST_F(Timer, TempoOneTwentyFiveFiresFiftyTimesASecondBesideTheBiosClock) {
    install_with_slot(125);
    EXPECT_EQ(timer_slot(0).period, 23863u);
    // The slot enabled a clock or two after install: its countdown runs from that load.
    const int32_t first = timer_slot(0).countdown;
    EXPECT_LE(first - 23863, 4);
    pc.recorder().clear();
    uint32_t ticks_before = pc.machine().bios().ticks();
    // Two seconds and the few clocks each interrupt adds (the count loads one clock late,
    // after the handler's own port accesses).
    run_pit_clocks(2 * 1193182 + 2000);

    std::vector<uint32_t> counts = channel0_counts(pc.recorder());
    ASSERT_GT(counts.size(), 100u);
    EXPECT_EQ(counts, merged_counts(first, 23863, counts.size()));

    // Every run of the routine is one period after the one before, give or take the
    // handler's own port accesses.
    ASSERT_GE(slot_calls.size(), 100u);
    for (int64_t gap : intervals(slot_calls)) ASSERT_LE(distance(gap, 23863), 40);
    EXPECT_EQ(slot_calls.size(), 100u);
    EXPECT_EQ(pc.machine().bios().ticks() - ticks_before, 36u);  // 2 s of 18.2 a second
}

TEST_F(Timer, SlowTempoSpansSeveralCounterLoads) {
    int16_t slot = install_with_slot(32);
    EXPECT_EQ(timer_slot(slot).period, 93217u);
    run_pit_clocks(6 * 93217 + 2000);  // the countdown started at timer_set_bpm
    ASSERT_EQ(slot_calls.size(), 6u);
    for (int64_t gap : intervals(slot_calls)) EXPECT_LE(distance(gap, 93217), 40);
}

TEST_F(Timer, TempoZeroIsIgnored) {
    int16_t slot = timer_alloc();
    timer_set_bpm(slot, 0);
    EXPECT_EQ(timer_slot(slot).period, 65536u);
}

TEST_F(Timer, SlotsAreClaimedFirstFreeFirst) {
    for (int16_t expected = 0; expected < 4; ++expected) EXPECT_EQ(timer_alloc(), expected);
    EXPECT_EQ(timer_alloc(), -1);
    timer_free(2);
    EXPECT_EQ(timer_slot(2).period, 0u);
    EXPECT_EQ(timer_slot(2).routine, nullptr);
    EXPECT_EQ(timer_alloc(), 2);
    EXPECT_EQ(timer_slot(2).period, 65536u);
    EXPECT_NE(timer_slot(2).routine, nullptr);  // the empty routine until one is set
    EXPECT_EQ(timer_slot(2).enabled, 0);
}

TEST_F(Timer, NewPeriodRestartsOnlyADisabledCountdown) {
    int16_t slot = timer_alloc();
    timer_set_period(slot, 5000);
    EXPECT_EQ(timer_slot(slot).countdown, 5000);
    timer_enable(slot);
    timer_set_period(slot, 9000);
    EXPECT_EQ(timer_slot(slot).countdown, 5000);
    EXPECT_EQ(timer_slot(slot).period, 9000u);
    timer_disable(slot);
    timer_set_period(slot, 7000);
    EXPECT_EQ(timer_slot(slot).countdown, 7000);
}

TEST_F(Timer, SlotNumbersOutsideTheFourAreIgnored) {
    for (int16_t slot : {int16_t{-1}, int16_t{4}}) {
        timer_set_period(slot, 1);
        timer_enable(slot);
        timer_set_callback(slot, record_slot);
        timer_free(slot);
    }
    for (uint8_t slot = 0; slot < TIMER_SLOT_COUNT; ++slot) {
        EXPECT_EQ(timer_slot(slot).enabled, 0);
        EXPECT_EQ(timer_slot(slot).routine, nullptr);
    }
}

// A slot far behind its deadline (here a period shorter than the wait for the retrace,
// which the slots count as time passed) runs once and starts a fresh period, instead of
// programming the low bits of a negative count and running again at once.
TEST_F(Timer, OverdueSlotFiresOnceAndKeepsItsPeriodFromThen) {
    constexpr int64_t PERIOD = 300;
    timer_install();
    timer_set_on_retrace(record_on_retrace);
    timer_set_mode(TIMER_RETRACE_SYNC | TIMER_CHAIN_BIOS);
    int16_t slot = timer_alloc();
    timer_set_callback(slot, record_slot);
    timer_set_period(slot, PERIOD);
    timer_enable(slot);
    run_pit_clocks(10 * FRAME_TICKS);
    ASSERT_GE(retrace_calls.size(), 9u);
    for (int64_t gap : intervals(slot_calls)) ASSERT_GE(gap, PERIOD - 40);
    retrace_calls.pop_back();  // which the run may end too soon after
    for (int64_t retrace : retrace_calls) {
        auto after = std::lower_bound(slot_calls.begin(), slot_calls.end(), retrace);
        ASSERT_LT(after + 1, slot_calls.end());
        EXPECT_LE(*after - retrace, 40);  // behind by far more than a period: fired there...
        EXPECT_LE(distance(after[1] - after[0], PERIOD), 40);  // ...and a period on
    }
}

struct LateSlot {
    const char* name;
    uint32_t running_period;  // a slot already running beside it; 0: none
    int64_t enable_at;        // PIT clocks after install
    uint32_t period;
};

std::vector<int64_t> running_calls;
void record_running() {
    running_calls.push_back(now_in_pit_clocks());
}

class TimerLateSlot : public Timer, public ::testing::WithParamInterface<LateSlot> {};

// A slot enabled between two interrupts fires one period later: not when the count loaded
// before it runs out, nor early by the ticks that had passed since the last interrupt; the
// BIOS clock and a slot already running keep their deadlines.
TEST_P(TimerLateSlot, FiresItsOwnPeriodAfterItIsEnabled) {
    const LateSlot& late = GetParam();
    running_calls.clear();
    timer_install();
    const int64_t installed_at = now_in_pit_clocks();
    const uint32_t bios_ticks = pc.machine().bios().ticks();
    if (late.running_period != 0) {
        int16_t running = timer_alloc();
        timer_set_callback(running, record_running);
        timer_set_period(running, late.running_period);
        timer_enable(running);
    }
    int16_t slot = timer_alloc();
    timer_set_callback(slot, record_slot);
    timer_set_period(slot, late.period);
    run_pit_clocks(late.enable_at);
    const int64_t enabled_at = now_in_pit_clocks();
    timer_enable(slot);
    run_pit_clocks(4 * 65536 + 32768 - late.enable_at);

    ASSERT_GE(slot_calls.size(), 2u);
    EXPECT_LE(distance(slot_calls[0] - enabled_at, late.period), 40);
    EXPECT_LE(distance(slot_calls[1] - slot_calls[0], late.period), 40);
    for (int64_t gap : intervals(running_calls)) EXPECT_LE(distance(gap, late.running_period), 40);
    if (!running_calls.empty()) {
        EXPECT_LE(distance(running_calls[0] - installed_at, late.running_period), 40);
    }
    EXPECT_EQ(pc.machine().bios().ticks() - bios_ticks, 4u);
}

const LateSlot LATE_SLOTS[] = {
    {"DueBeforeTheLoadedCount", 0, 20000, 23863},   {"LongerThanACounterLoad", 0, 20000, 93217},
    {"RightAfterAnInterrupt", 0, 65536 + 30, 1000}, {"BesideAFasterSlot", 5000, 12000, 7000},
    {"BesideASlowerSlot", 23863, 30000, 3000},
};

std::string late_slot_name(const ::testing::TestParamInfo<LateSlot>& late) {
    return late.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, TimerLateSlot, ::testing::ValuesIn(LATE_SLOTS), late_slot_name);

TEST_F(Timer, RetraceEventRunsAtTheStartOfEachRetrace) {
    timer_install();
    timer_set_pre_retrace(record_pre_retrace);
    timer_set_on_retrace(record_on_retrace);
    timer_set_mode(TIMER_RETRACE_SYNC | TIMER_CHAIN_BIOS);
    run_pit_clocks(2 * 1193182);
    ASSERT_GE(retrace_calls.size(), 130u);  // 70 a second
    EXPECT_EQ(pre_retrace_calls, static_cast<int>(retrace_calls.size()));
    for (bool seen : in_retrace_at_call) EXPECT_TRUE(seen);
    std::vector<int64_t> gaps = intervals(retrace_calls);
    for (size_t i = 0; i < gaps.size(); ++i) EXPECT_LE(distance(gaps[i], FRAME_TICKS), 40) << i;
}

TEST_F(Timer, WaitRetraceReturnsAtTheNextRetraceStart) {
    timer_wait_retrace();
    int64_t first = now_in_pit_clocks();
    EXPECT_NE(port_in(0x3DA) & 8, 0);
    timer_wait_retrace();
    EXPECT_LE(distance(now_in_pit_clocks() - first, FRAME_TICKS), 3);
}

}  // namespace
