// The seam as a program uses it, served by the virtual PC: an interrupt handler installed
// through the seam and driven by the 8254 runs at the right virtual times.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "emu/core/machine.h"
#include "platform/host/backend.h"
#include "platform/platform.h"

namespace {

emu::Machine* current = nullptr;
std::vector<emu::VirtualTime> entries;  // when the handler ran
std::vector<emu::VirtualTime> reloads;  // when it wrote the next one-shot count
constexpr uint16_t ONE_SHOT = 5000;     // input clocks

void program_one_shot(uint16_t count) {
    port_out(0x43, 0x30);
    port_out(0x40, static_cast<uint8_t>(count));
    port_out(0x40, static_cast<uint8_t>(count >> 8));
}

void one_shot_handler() {
    entries.push_back(current->clock().now());
    program_one_shot(ONE_SHOT);
    reloads.push_back(current->clock().now());
    port_out(0x20, 0x20);
}

void counting_handler() {
    entries.push_back(current->clock().now());
    port_out(0x20, 0x20);
}

// The moment the 8254's output rises after a mode 0 count written at `written`: the count
// loads at the next input clock and runs out `count` clocks later.
emu::VirtualTime mode0_edge(emu::VirtualTime written, uint32_t count) {
    return emu::time_of_pit_clock(emu::pit_clock_at(written) + 1 + count);
}

class Seam : public ::testing::Test {
  protected:
    explicit Seam(emu::MachineConfig config = emu::test_config())
        : machine(std::move(config)), installed(machine) {
        current = &machine;
        entries.clear();
        reloads.clear();
    }

    emu::Machine machine;
    PlatformInstall installed;
};

TEST_F(Seam, OneShotHandlerRunsAtEachTerminalCount) {
    FarPtr previous = vector_get(8);
    vector_set(8, vector_entry(one_shot_handler));
    uint16_t flags = interrupts_disable();
    program_one_shot(ONE_SHOT);
    emu::VirtualTime first_write = machine.clock().now();
    interrupts_restore(flags);

    machine.run_for(emu::from_ms(50));

    ASSERT_GE(entries.size(), 10u);
    EXPECT_EQ(entries[0], mode0_edge(first_write, ONE_SHOT));
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_EQ(entries[i], mode0_edge(reloads[i - 1], ONE_SHOT)) << "entry " << i;
    vector_set(8, previous);
    EXPECT_EQ(machine.faults().dropped_irqs, 0u);
}

TEST_F(Seam, MaskedInterruptWaitsForTheFlag) {
    vector_set(8, vector_entry(counting_handler));
    uint16_t flags = interrupts_disable();
    EXPECT_EQ(flags & 0x0200, 0x0200);
    program_one_shot(100);
    machine.run_for(emu::from_ms(1));
    EXPECT_TRUE(entries.empty());  // due long ago, but IF is clear
    interrupts_restore(flags);
    ASSERT_EQ(entries.size(), 1u);  // taken at the restore itself
    EXPECT_GT(entries[0], mode0_edge(0, 100));
}

TEST_F(Seam, BusyProgramStillSeesTimeThroughPortCost) {
    // A poll of the retrace bit ends even though nothing tells the clock to move.
    int polls = 0;
    while (!(port_in(0x3DA) & 0x08)) ++polls;
    EXPECT_GT(polls, 1000);
    EXPECT_GT(machine.clock().now(), emu::from_us(13000));
}

TEST_F(Seam, HandlerChainsToTheBiosTimer) {
    static FarPtr bios;
    bios = vector_get(8);
    vector_set(8, vector_entry([] {
                   entries.push_back(current->clock().now());
                   vector_call(bios);  // the BIOS counts the tick and ends the interrupt
               }));
    machine.run_for(emu::from_ms(275));  // the BIOS rate: 65536 clocks, 54.9 ms
    EXPECT_EQ(entries.size(), 5u);
    EXPECT_EQ(machine.bios().ticks(), 5u);
}

TEST_F(Seam, MemoryFilesConsoleAndEnvironment) {
    uint16_t segment = dos_alloc(100);
    ASSERT_NE(segment, 0);
    far_write16(FarPtr{segment, 2}, 0xBEEF);
    EXPECT_EQ(machine.ram().read16(segment * 16u + 2), 0xBEEF);
    EXPECT_EQ(far_read8(FarPtr{segment, 3}), 0xBE);
    EXPECT_TRUE(dos_resize(segment, 200));
    dos_free(segment);
    EXPECT_EQ(dos_alloc(16), segment);

    EXPECT_EQ(env_get("NOT_SET_ANYWHERE"), nullptr);
    EXPECT_EQ(key_read(), 'q');  // no key input: the quit key
}

class SeamConsole : public Seam {
  protected:
    static emu::MachineConfig config_with_console(std::string& out) {
        emu::MachineConfig config = emu::test_config();
        config.console = [&out](std::string_view text) { out += text; };
        config.environment["BLASTER"] = "A220 I7 D1";
        return config;
    }
    SeamConsole() : Seam(config_with_console(printed)) {}
    std::string printed;
};

TEST_F(SeamConsole, PrintsTheProgramsFormats) {
    console_print("%d %u %ld %lu|%4.4s|%02X %c\n", -5, 7u, -70000L, 4000000000UL, "abcdefg", 0xE,
                  'z');
    std::string long_line(600, 'x');
    console_print("%s", long_line.c_str());
    EXPECT_EQ(printed, "-5 7 -70000 4000000000|abcd|0E z\n" + long_line);
    EXPECT_STREQ(env_get("BLASTER"), "A220 I7 D1");
}

TEST_F(Seam, ReadsFilesThroughHandles) {
    std::string path = ::testing::TempDir() + "seam_file.bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite("0123456789", 1, 10, file);
    std::fclose(file);

    int16_t handle = file_open(path.c_str());
    ASSERT_GE(handle, 0);
    char buffer[8] = {};
    EXPECT_EQ(file_read(handle, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file_seek(handle, -2, SeekFrom::end), 8);
    uint16_t segment = dos_alloc(16);
    EXPECT_EQ(file_read_far(handle, FarPtr{segment, 0}, 8), 2);  // short at the end
    EXPECT_EQ(far_read8(FarPtr{segment, 1}), '9');
    EXPECT_EQ(file_tell(handle), 10);
    EXPECT_EQ(file_seek(handle, 0, SeekFrom::start), 0);
    uint16_t high = dos_alloc(0x10000);  // a read past the end of a segment wraps in it
    EXPECT_EQ(file_read_far(handle, FarPtr{high, 0xFFFE}, 4), 4);
    EXPECT_EQ(far_read8(FarPtr{high, 0xFFFF}), '1');
    EXPECT_EQ(far_read8(FarPtr{high, 0x0001}), '3');
    file_close(handle);
    EXPECT_EQ(file_read(handle, buffer, 1), -1);
    EXPECT_EQ(file_open((path + ".missing").c_str()), -1);
}

TEST_F(Seam, ExitRoutinesRunLastFirstAndAtMostEight) {
    static std::string order;
    order.clear();
    exit_routine_add([] { order += 'a'; });
    exit_routine_add([] { order += 'b'; });
    for (int i = 0; i < 7; ++i) exit_routine_add([] { order += 'x'; });
    machine.run_exit_routines();
    machine.run_exit_routines();
    EXPECT_EQ(order, "xxxxxxba");
}

TEST_F(Seam, BreakHandlerRunsOnTheProgramsThread) {
    static int breaks = 0;
    break_handler_set([] {
        ++breaks;
        return true;
    });
    machine.press_break();
    EXPECT_EQ(breaks, 0);
    (void)port_in(0x61);
    EXPECT_EQ(breaks, 1);
}

class LiveSeam : public Seam {
  protected:
    static emu::MachineConfig live_config() {
        emu::MachineConfig config = emu::test_config();
        config.time = emu::TimeMode::live;
        return config;
    }
    LiveSeam() : Seam(live_config()) {}
};

TEST_F(LiveSeam, RateGeneratorHandlerKeepsToTheWallClock) {
    constexpr uint16_t PERIOD = 11932;  // 10 ms
    // In step with the wall clock first: the setup's calls, slow under ThreadSanitizer on a
    // busy host, count as the program's code and may leave virtual time behind until a wait.
    machine.run_for(0);
    // Timed from there: the setup's gap is made good in the run below, so the run alone may
    // take less wall time than it covers, but never the two together.
    auto wall_start = std::chrono::steady_clock::now();
    vector_set(8, vector_entry(counting_handler));
    port_out(0x43, 0x34);
    port_out(0x40, static_cast<uint8_t>(PERIOD));
    port_out(0x40, static_cast<uint8_t>(PERIOD >> 8));
    emu::VirtualTime start = emu::time_of_pit_clock(emu::pit_clock_at(machine.clock().now()) + 1);

    machine.run_for(emu::from_ms(105));
    auto wall = std::chrono::steady_clock::now() - wall_start;

    EXPECT_GE(wall, std::chrono::milliseconds(100));
    ASSERT_GE(entries.size(), 9u);
    ASSERT_LE(entries.size(), 11u);
    double total_lateness_ms = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        emu::VirtualTime due = start + emu::time_of_pit_clock(PERIOD * static_cast<int64_t>(i + 1));
        double lateness_ms = emu::to_seconds(entries[i] - due) * 1000;
        EXPECT_GE(lateness_ms, 0) << "entry " << i;
        EXPECT_LT(lateness_ms, 15) << "entry " << i;
        total_lateness_ms += lateness_ms;
    }
    EXPECT_LT(total_lateness_ms / static_cast<double>(entries.size()), 3);
}

}  // namespace
