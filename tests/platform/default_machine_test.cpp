// A program that installs nothing runs on the machine the TUNEKIT_* variables describe, and
// its exit routines, sound output and fault report are finished when it exits. A run that
// never made a sound leaves no WAV file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/host/backend.h"
#include "platform/platform.h"

namespace {

void timer_exit_like() {
    port_out(0x43, 0x34);  // still served by the machine at exit
    std::fprintf(stderr, "exit routine ran\n");
}

TEST(DefaultMachineDeathTest, ConfiguredFromTheEnvironmentAndFinishedAtExit) {
    std::string wav = ::testing::TempDir() + "default_machine.wav";
    std::remove(wav.c_str());
    EXPECT_EXIT(
        {
            setenv("TUNEKIT_TIME", "deterministic", 1);
            setenv("TUNEKIT_CARDS", "none", 1);
            setenv("TUNEKIT_AUDIO", "wav", 1);
            setenv("TUNEKIT_WAV", wav.c_str(), 1);
            setenv("TUNEKIT_KEYS", "1000:1", 1);
            setenv("TUNEKIT_FAULTS", "1", 1);
            exit_routine_add(timer_exit_like);
            if (key_read() != '1' || key_read() != 'q') std::exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "exit routine ran\n.*DMA underrun: 0 bytes, FIFO starvation: 0 frames, dropped IRQs: 0, "
        "unprogrammed DMA: 0 bytes");
    EXPECT_FALSE(std::ifstream(wav).good()) << "a second of silence was left in " << wav;
}

TEST(DefaultMachineDeathTest, MalformedConfigurationStopsTheProgram) {
    EXPECT_EXIT(
        {
            setenv("TUNEKIT_TIME", "sometimes", 1);
            (void)port_in(0x61);
        },
        ::testing::ExitedWithCode(2), "TUNEKIT_TIME");
}

}  // namespace
