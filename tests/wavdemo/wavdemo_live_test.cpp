// wavdemo live on a terminal: in a tmux pane, keys sent as a user would type them. The
// keys are read one at a time without echo, Ctrl-C does not end the demo, 'q' and a
// termination signal both end it cleanly: exit status 0, the terminal's mode as it was, the
// WAV file complete, and the fault counters at 0.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo_runs.h"
#include "helpers/live_pane.h"
#include "recorded_wav.h"

namespace {

using namespace std::chrono_literals;

const std::string PROMPT = "Press key 1,2,3,4 to play the wav files, press 'q' to quit.";

// The file as the machine left it: its header counts every byte of sound in it.
void expect_complete_wav_with_sound(const std::filesystem::path& path) {
    std::optional<RecordedWav> wav = read_recorded_wav(path);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->stated_data_bytes, wav->data_bytes_in_file);
    EXPECT_TRUE(std::any_of(wav->left.begin(), wav->left.end(),
                            [](double v) { return std::abs(v) > 0.05; }));
}

// The demo on both cards in a pane, waiting at its prompt, its process id in "pid" for a
// test's signal.
class WavdemoLive : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_TRUE(folder.ok());
        pane.emplace(
            folder.path(), "wavdemo",
            std::vector<std::string>{"TUNEKIT_WAV=out.wav", "TUNEKIT_CARDS=gus,sb16"},
            "sh -c 'echo $$ > pid; exec \"$0\"' " + shell_quoted(wavdemo_program().string()));
        ASSERT_TRUE(pane->wait_for_screen(PROMPT)) << pane->screen();
    }

    // Exit status 0, the terminal as it was, no faults and the whole WAV file.
    void expect_clean_end() const {
        pane->expect_clean_end("0\n");
        EXPECT_EQ(pane->file("err"), NO_FAULTS);
        expect_complete_wav_with_sound(folder.wav());
    }

    DemoFolder folder;
    std::optional<LivePane> pane;
};

TEST_F(WavdemoLive, KeysWithoutEchoCtrlCIgnoredQuitOnQ) {
    for (const char* key : {"1", "2", "3", "4", "Q", "C-c"}) {
        pane->send(key);
        std::this_thread::sleep_for(300ms);
    }
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "status")) << "the demo ended early";
    pane->send("q");
    expect_clean_end();
    // Nothing typed while the demo ran was echoed after its prompt.
    const std::string screen = pane->screen();
    const std::string during =
        screen.substr(screen.find(PROMPT) + PROMPT.size(),
                      screen.find("ended") - screen.find(PROMPT) - PROMPT.size());
    EXPECT_EQ(during.find_first_not_of(" \n"), std::string::npos) << during;
}

TEST_F(WavdemoLive, TerminationSignalEndsItCleanly) {
    pane->send("3");
    std::this_thread::sleep_for(700ms);
    const pid_t demo = static_cast<pid_t>(std::stol(pane->file("pid")));
    ASSERT_EQ(kill(demo, SIGTERM), 0);
    expect_clean_end();
}

}  // namespace
