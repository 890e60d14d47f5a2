// tuneplay live, in real time. Under tmux, keys sent as a user types them: they are read
// without echo, 'n' moves on to the next file, 'q' and Ctrl-C end the program with the
// terminal as it was. And half a minute in real time on each card at once, with no fault a
// listener would hear: the sound goes to a WAV file, as no audio device can be counted on
// (SDL's dummy device pulls its frames faster than real time, so its FIFO would starve).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "program_runner.h"
#include "tuneplay_songs.h"

namespace {

using namespace std::chrono_literals;

// The machine's fault counters, every one of them 0.
bool no_faults(const std::string& err) {
    return err.starts_with("emu: DMA underrun: 0 bytes,") && err.ends_with("\n") &&
           err.find_first_of("123456789") == std::string::npos;
}

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        pclose(pipe);
    }
    return out;
}

template <typename Condition>
bool wait_until(Condition condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// A tmux server of the test's own, one pane running tuneplay from a script that notes the
// terminal's mode before and after and the program's exit status.
class PlayerPane {
  public:
    PlayerPane(const std::filesystem::path& folder, const std::string& arguments)
        : folder_(folder), socket_("tunekit-tuneplay-" + std::to_string(getpid())) {
        const std::filesystem::path script = folder_ / "run.sh";
        std::ofstream(script.string())
            << "cd " << shell_quoted(folder_.string()) << "\n"
            << "unset TUNEKIT_KEYS TUNEKIT_CARDS TUNEKIT_SB TUNEKIT_GUS TUNEKIT_EMS BLASTER "
               "ULTRASND\n"
            << "export TUNEKIT_TIME=live TUNEKIT_AUDIO=wav TUNEKIT_WAV=live.wav TUNEKIT_FAULTS=1\n"
            << "trap true INT\n"  // the script lives on; Ctrl-C is the player's business
            << "stty -g > before\n"
            << shell_quoted(built_program("tuneplay", "tuneplay").string()) << " " << arguments
            << " 2> err\n"
            << "status=$?\n"
            << "stty -g > after\n"
            << "echo $status > status.tmp && mv status.tmp status\n"
            << "echo ended\n"
            << "exec sleep 120\n";
        tmux("new-session -d -x 120 -y 30 " + shell_quoted("bash " + script.string()));
    }
    PlayerPane(const PlayerPane&) = delete;
    PlayerPane& operator=(const PlayerPane&) = delete;
    ~PlayerPane() { tmux("kill-server"); }

    void send(const std::string& keys) { tmux("send-keys -t 0 " + keys); }
    [[nodiscard]] std::string screen() { return output_of(command("capture-pane -p -t 0")); }
    bool wait_for_screen(const std::string& text, std::chrono::seconds limit = 30s) {
        return wait_until([&] { return screen().find(text) != std::string::npos; }, limit);
    }
    [[nodiscard]] std::string file(const std::string& name) const {
        return read_text_file(folder_ / name);
    }
    // The program's exit status once it has ended, with the terminal's mode as it was.
    void expect_clean_end(const std::string& status) {
        ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(folder_ / "status"); }, 30s))
            << screen();
        EXPECT_EQ(file("status"), status);
        EXPECT_FALSE(file("before").empty());
        EXPECT_EQ(file("after"), file("before"));
        EXPECT_TRUE(no_faults(file("err"))) << file("err");
        ASSERT_TRUE(wait_for_screen("ended"));
        send("echo-is-back");
        EXPECT_TRUE(wait_for_screen("echo-is-back", 10s)) << screen();
    }

  private:
    std::string command(const std::string& arguments) const {
        return "tmux -L " + socket_ + " " + arguments + " 2>/dev/null";
    }
    void tmux(const std::string& arguments) const {
        if (std::system(command(arguments).c_str()) != 0) return;  // checked by what follows
    }

    std::filesystem::path folder_;
    std::string socket_;
};

bool tmux_available() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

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
