// wavdemo live on a terminal: in a tmux pane, keys sent as a user would type them. The
// keys are read one at a time without echo, Ctrl-C does not end the demo, 'q' and a
// termination signal both end it cleanly: exit status 0, the terminal's mode as it was, the
// WAV file complete, and the fault counters at 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "demo_runs.h"
#include "recorded_wav.h"

namespace {

using namespace std::chrono_literals;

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

bool tmux_available() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// A tmux server of the test's own, with one pane running the demo from a small script that
// notes the terminal's mode before and after, the demo's process id and its exit status.
class DemoPane {
  public:
    explicit DemoPane(const DemoFolder& folder)
        : folder_(folder.path()), socket_("tunekit-wavdemo-" + std::to_string(getpid())) {
        const std::filesystem::path script = folder_ / "run.sh";
        std::ofstream(script.string())
            << "cd " << shell_quoted(folder_.string()) << "\n"
            << "unset TUNEKIT_KEYS TUNEKIT_SB TUNEKIT_GUS TUNEKIT_EMS BLASTER ULTRASND\n"
            << "export TUNEKIT_TIME=live TUNEKIT_AUDIO=wav TUNEKIT_WAV=out.wav TUNEKIT_FAULTS=1\n"
            << "export TUNEKIT_CARDS=gus,sb16\n"
            << "trap true INT\n"  // the script lives on; Ctrl-C is the demo's business
            << "stty -g > before\n"
            << "sh -c 'echo $$ > pid; exec \"$0\"' " << shell_quoted(wavdemo_program().string())
            << " 2> err\n"
            << "status=$?\n"
            << "stty -g > after\n"
            << "echo $status > status.tmp && mv status.tmp status\n"
            << "echo ended\n"
            << "exec sleep 120\n";
        tmux("new-session -d -x 100 -y 20 " + shell_quoted("bash " + script.string()));
    }
    DemoPane(const DemoPane&) = delete;
    DemoPane& operator=(const DemoPane&) = delete;
    ~DemoPane() { tmux("kill-server"); }

    void send(const std::string& keys) { tmux("send-keys -t 0 " + keys); }
    [[nodiscard]] std::string screen() { return output_of(command("capture-pane -p -t 0")); }

    // Waits up to `limit` for the screen to show `text`.
    bool wait_for_screen(const std::string& text, std::chrono::seconds limit = 30s) {
        return wait_until([&] { return screen().find(text) != std::string::npos; }, limit);
    }
    bool wait_for_file(const std::string& name, std::chrono::seconds limit = 30s) {
        return wait_until([&] { return std::filesystem::exists(folder_ / name); }, limit);
    }
    [[nodiscard]] std::string file(const std::string& name) const {
        return read_text_file(folder_ / name);
    }

  private:
    std::string command(const std::string& arguments) const {
        return "tmux -L " + socket_ + " " + arguments + " 2>/dev/null";
    }
    void tmux(const std::string& arguments) const {
        if (std::system(command(arguments).c_str()) != 0) return;  // checked by what follows
    }
    template <typename Condition>
    static bool wait_until(Condition condition, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    std::filesystem::path folder_;
    std::string socket_;
};

const std::string PROMPT = "Press key 1,2,3,4 to play the wav files, press 'q' to quit.";

// The file as the machine left it: its header counts every byte of sound in it.
void expect_complete_wav_with_sound(const std::filesystem::path& path) {
    std::optional<RecordedWav> wav = read_recorded_wav(path);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->stated_data_bytes, wav->data_bytes_in_file);
    EXPECT_TRUE(std::any_of(wav->left.begin(), wav->left.end(),
                            [](double v) { return std::abs(v) > 0.05; }));
}

void expect_clean_end(DemoPane& pane) {
    ASSERT_TRUE(pane.wait_for_file("status")) << pane.screen();
    EXPECT_EQ(pane.file("status"), "0\n");
    EXPECT_FALSE(pane.file("before").empty());
    EXPECT_EQ(pane.file("after"), pane.file("before"));
    EXPECT_EQ(pane.file("err"), NO_FAULTS);
    // Echo is back: what is typed now shows up again.
    ASSERT_TRUE(pane.wait_for_screen("ended"));
    pane.send("echo-is-back");
    EXPECT_TRUE(pane.wait_for_screen("echo-is-back", 10s)) << pane.screen();
}

TEST(WavdemoLive, KeysWithoutEchoCtrlCIgnoredQuitOnQ) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    DemoFolder folder;
    ASSERT_TRUE(folder.ok());
    DemoPane pane(folder);
    ASSERT_TRUE(pane.wait_for_screen(PROMPT)) << pane.screen();
    for (const char* key : {"1", "2", "3", "4", "Q", "C-c"}) {
        pane.send(key);
        std::this_thread::sleep_for(300ms);
    }
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "status")) << "the demo ended early";
    pane.send("q");
    expect_clean_end(pane);
    // Nothing typed while the demo ran was echoed after its prompt.
    const std::string screen = pane.screen();
    const std::string during =
        screen.substr(screen.find(PROMPT) + PROMPT.size(),
                      screen.find("ended") - screen.find(PROMPT) - PROMPT.size());
    EXPECT_EQ(during.find_first_not_of(" \n"), std::string::npos) << during;
    expect_complete_wav_with_sound(folder.wav());
}

TEST(WavdemoLive, TerminationSignalEndsItCleanly) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    DemoFolder folder;
    ASSERT_TRUE(folder.ok());
    DemoPane pane(folder);
    ASSERT_TRUE(pane.wait_for_screen(PROMPT)) << pane.screen();
    pane.send("3");
    std::this_thread::sleep_for(700ms);
    const pid_t demo = static_cast<pid_t>(std::stol(pane.file("pid")));
    ASSERT_EQ(kill(demo, SIGTERM), 0);
    expect_clean_end(pane);
    expect_complete_wav_with_sound(folder.wav());
}

}  // namespace
