// tuneplay live, in real time. Under tmux, keys sent as a user types them: they are read
// without echo, 'n' moves on to the next file, 'q' and Ctrl-C end the program with the
// terminal as it was. And half a minute in real time on each card at once, with no fault a
// listener would hear: the sound goes to a WAV file, as no audio device can be counted on
// (SDL's dummy device pulls its frames faster than real time, so its FIFO would starve).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "helpers/live_pane.h"
#include "program_runner.h"
#include "tuneplay_songs.h"

namespace {

using namespace std::chrono_literals;

// The machine's fault counters, every one of them 0.
bool no_faults(const std::string& err) {
    return err.starts_with("emu: DMA underrun: 0 bytes,") && err.ends_with("\n") &&
           err.find_first_of("123456789") == std::string::npos;
}

// tuneplay in a pane of its own, with its sound in "live.wav".
class PlayerPane : public LivePane {
  public:
    PlayerPane(const std::filesystem::path& folder, const std::string& arguments)
        : LivePane(folder, "tuneplay", {"TUNEKIT_WAV=live.wav"},
                   shell_quoted(built_program("tuneplay", "tuneplay").string()) + " " + arguments) {
    }
    // The program's exit status once it has ended, with the terminal as it was.
    void expect_clean_end(const std::string& status) const {
        LivePane::expect_clean_end(status);
        EXPECT_TRUE(no_faults(file("err"))) << file("err");
    }
};

class TuneplayLive : public ::testing::Test {
  protected:
    void SetUp() override {
        (void)work.write("first.mod", eight_channel_mod());
        (void)work.write("second.xm", speed_change_xm());
    }
    TempDir work;
};

TEST_F(TuneplayLive, KeysAreNotEchoedNextMovesOnQuitRestoresTheTerminal) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    PlayerPane pane(work.path(), "-c sb16 first.mod second.xm");
    ASSERT_TRUE(pane.wait_for_screen("File    : first.mod")) << pane.screen();
    ASSERT_TRUE(pane.wait_for_screen("pos 0/3")) << pane.screen();
    pane.send("x x x");  // keys that do nothing, and must not show
    std::this_thread::sleep_for(300ms);
    pane.send("n");
    ASSERT_TRUE(pane.wait_for_screen("File    : second.xm")) << pane.screen();
    pane.send("q");
    pane.expect_clean_end("0\n");
    const std::string screen = pane.screen();
    EXPECT_EQ(screen.find("x x"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("xxx"), std::string::npos) << screen;
}

TEST_F(TuneplayLive, CtrlCEndsItCleanly) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    PlayerPane pane(work.path(), "first.mod second.xm");
    ASSERT_TRUE(pane.wait_for_screen("pos 0/3")) << pane.screen();
    pane.send("C-c");
    pane.expect_clean_end("130\n");
    EXPECT_EQ(pane.screen().find("File    : second.xm"), std::string::npos) << pane.screen();
}

// Both cards play at once, so the host is busy too.
TEST_F(TuneplayLive, HalfAMinuteInRealTimeWithoutFaults) {
    auto play = [&](const char* card) {
        ProgramSetup setup;
        setup.environment = {{"TUNEKIT_TIME", "live"},
                             {"TUNEKIT_AUDIO", "wav"},
                             {"TUNEKIT_WAV", std::string(card) + ".wav"},
                             {"TUNEKIT_FAULTS", "1"},
                             {"TUNEKIT_CARDS", std::nullopt}};
        const std::string program = built_program("tuneplay", "tuneplay").string();
        return run_program(
            "/bin/sh",
            {"-c", "exec \"$0\" -q -l -t 30 -c \"$1\" first.mod < /dev/null", program, card},
            work.path(), setup);
    };
    auto ultrasound = std::async(std::launch::async, play, "gus");
    const ProgramRun blaster = play("sb16");
    const ProgramRun gus = ultrasound.get();
    EXPECT_EQ(blaster.status, 0) << blaster.err;
    EXPECT_TRUE(no_faults(blaster.err)) << blaster.err;
    EXPECT_EQ(gus.status, 0) << gus.err;
    EXPECT_TRUE(no_faults(gus.err)) << gus.err;
}

}  // namespace
