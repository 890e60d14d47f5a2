/*
 * Checks the two sources of emulated key presses, a timed script and a file descriptor, first
 * alone and then through a whole machine. Script keys arrive at fixed points of virtual time, so
 * those tests compare clock values exactly. Both sources answer 'q' once they run out, which lets
 * a program waiting for a key come to an end.
 */
#include "emu/host/keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "emu/core/machine.h"
#include "platform/host/backend.h"

namespace {

TEST(KeyScript, ParsesTimesInMilliseconds) {
    auto script = emu::parse_key_script("0:1,1500:2,1500:q");
    ASSERT_TRUE(script);
    ASSERT_EQ(script->size(), 3u);
    EXPECT_EQ((*script)[1].at, emu::from_ms(1500));
    EXPECT_EQ((*script)[2].key, 'q');
    // Times may repeat, as 1500 does above, but must not go backwards.
    for (const char* bad :
         {"1", "1:", "1:ab", ":1", "-5:1", "10:1,5:2", "1:1,,2:2", "1:1,", ",1:1", ","})
        EXPECT_FALSE(emu::parse_key_script(bad)) << bad;
}

TEST(KeyStream, BytesThenQuitForever) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    emu::KeyStream keys{pipe_ends[0]};
    // The write end is still open, so an empty pipe means no key yet, not the end of input.
    EXPECT_FALSE(keys.poll());
    ASSERT_EQ(write(pipe_ends[1], "12", 2), 2);
    // The two bytes already in the pipe are still delivered before the end of input turns into
    // 'q'.
    close(pipe_ends[1]);
    EXPECT_EQ(keys.poll(), '1');
    EXPECT_EQ(keys.read(), '2');
    EXPECT_EQ(keys.read(), 'q');
    EXPECT_EQ(keys.poll(), 'q');
    close(pipe_ends[0]);
}

emu::Machine* current = nullptr;
std::vector<emu::VirtualTime> ticks;

TEST(MachineKeys, ScriptedKeysArriveAtTheirTimesWithInterruptsMeanwhile) {
    emu::MachineConfig config = emu::test_config();
    config.key_script = emu::parse_key_script("100:1,300:2");
    emu::Machine machine{config};
    PlatformInstall installed{machine};
    current = &machine;
    ticks.clear();
    static FarPtr bios;
    bios = vector_get(8);
    // The lambda captures nothing, so it reaches the clock and the previous handler through
    // variables of static storage. It passes each tick on to the BIOS handler.
    vector_set(8, vector_entry([] {
                   ticks.push_back(current->clock().now());
                   vector_call(bios);
               }));

    EXPECT_EQ(key_read(), '1');
    EXPECT_EQ(machine.clock().now(), emu::from_ms(100));
    EXPECT_EQ(key_read(), '2');
    EXPECT_EQ(machine.clock().now(), emu::from_ms(300));
    EXPECT_EQ(ticks.size(), 5u);  // 54.9 ms apart
    EXPECT_EQ(key_read(), 'q');   // the script is over
}

TEST(MachineKeys, DeterministicRunsRepeatExactly) {
    auto run = [] {
        emu::MachineConfig config = emu::test_config();
        config.key_script = emu::parse_key_script("250:x");
        emu::Machine machine{config};
        PlatformInstall installed{machine};
        std::vector<uint8_t> seen;
        // These timer counter reads depend on the exact virtual time of each access, so any drift
        // between the two runs shows up in the trace.
        for (int i = 0; i < 2000; ++i) seen.push_back(port_in(0x40));
        EXPECT_EQ(key_read(), 'x');
        seen.push_back(static_cast<uint8_t>(machine.bios().ticks()));
        return seen;
    };
    EXPECT_EQ(run(), run());
}

TEST(MachineKeys, LiveKeysFromAPipe) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    emu::MachineConfig config = emu::test_config();
    config.time = emu::TimeMode::live;
    config.key_fd = pipe_ends[0];
    emu::Machine machine{config};
    PlatformInstall installed{machine};
    ASSERT_EQ(write(pipe_ends[1], "4", 1), 1);
    EXPECT_EQ(key_read(), '4');
    close(pipe_ends[1]);
    EXPECT_EQ(key_read(), 'q');
    close(pipe_ends[0]);
}

}  // namespace
