// wavdemo as a whole program on the virtual PC in deterministic time: what it prints on each
// machine, how it fails without a card or without its effects, and that the end of its input
// ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo_runs.h"
#include "recorded_wav.h"

namespace {

const std::string BANNER_START = "WavDemo ";
const std::string EMS_LINE =
    "EMS version 4.0 detected. Total 2048 pages, free 2048 pages. (fseg E000)\n";
const std::string PROMPT = "Press key 1,2,3,4 to play the wav files, press 'q' to quit.\n";

std::string gus_line() {
    return "Using Gravis Ultrasound for 16 bit stereo sound at 44100 Hz\n\n";
}

std::string sb_line(int bits, const char* channels, unsigned rate) {
    return "Using Soundblaster & compatibles for " + std::to_string(bits) + " bit " + channels +
           " sound at " + std::to_string(rate) + " Hz\n\n";
}

// The text after the banner line.
std::string after_banner(const std::string& out) {
    return out.substr(std::min(out.size(), out.find('\n') + 1));
}

bool has_sound(const std::filesystem::path& path) {
    std::optional<RecordedWav> wav = read_recorded_wav(path);
    if (!wav) return false;
    auto loud = [](double v) { return std::abs(v) > 0.004; };
    return std::any_of(wav->left.begin(), wav->left.end(), loud) ||
           std::any_of(wav->right.begin(), wav->right.end(), loud);
}

TEST(WavdemoProgram, DefaultMachineStartsPlaysAndQuits) {
    DemoFolder folder;
    ASSERT_TRUE(folder.ok());
    ProgramRun run = folder.run("gus,sb16", "300:1,800:q");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, BANNER_START.size()), BANNER_START);
    const std::string banner = run.out.substr(0, run.out.find('\n'));
    EXPECT_NE(banner.find(" 0.1.0 "), std::string::npos) << banner;
    EXPECT_NE(banner.find("sound effects"), std::string::npos) << banner;
    EXPECT_EQ(after_banner(run.out), EMS_LINE + gus_line() + PROMPT);
    EXPECT_EQ(run.err, NO_FAULTS);
    EXPECT_TRUE(has_sound(folder.wav()));
}

struct DeviceCase {
    const char* cards;
    Environment extra;
    std::string line;
};

// Each card with the machine's own configuration, the Ultrasound first when both are there, and
// an Ultrasound with another configuration than the usual one.
TEST(WavdemoProgram, DeviceLineOfEachCard) {
    const DeviceCase cases[] = {
        {"gus", {}, gus_line()},
        {"sb16", {}, sb_line(16, "stereo", 44100)},
        {"sbpro", {}, sb_line(8, "stereo", 21739)},
        {"sb201", {}, sb_line(8, "mono", 43478)},
        {"sb2", {}, sb_line(8, "mono", 21739)},
        {"sb1", {}, sb_line(8, "mono", 21739)},
        {"sb16,gus", {}, gus_line()},
        {"sbpro,gus", {}, gus_line()},
        {"gus", {{"TUNEKIT_GUS", "260,1,1,7,7"}}, gus_line()},
        {"sb16", {{"TUNEKIT_SB", "A240 I10 D3 H7"}}, sb_line(16, "stereo", 44100)},
    };
    DemoFolder folder;
    ASSERT_TRUE(folder.ok());
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.cards);
        ProgramRun run = folder.run(c.cards, "100:3,600:q", c.extra);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(after_banner(run.out), EMS_LINE + c.line + PROMPT);
        EXPECT_EQ(run.err, NO_FAULTS);
        EXPECT_TRUE(has_sound(folder.wav())) << "the effect of key 3 is not heard";
    }
}

TEST(WavdemoProgram, NeitherCard) {
    DemoFolder folder;
    ProgramRun run = folder.run("none", "100:1");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(after_banner(run.out),
              EMS_LINE + "Driver error: You don't have any of the supported sound-devices.\n");
}

// The card is there, but "BLASTER" (set by the user, so the machine leaves it alone) lacks
// the 16's high DMA channel: the driver's own text.
TEST(WavdemoProgram, DriverTextOfAFailedInit) {
    DemoFolder folder;
    ProgramRun run = folder.run("sb16", "100:1", {{"BLASTER", "A220 I5 D1 T6"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        after_banner(run.out),
        EMS_LINE + "Driver error: High-dma setting in 'BLASTER' variable is required for SB-16.\n");
}

TEST(WavdemoProgram, WithoutEms) {
    DemoFolder folder;
    ProgramRun run = folder.run("sb16", "100:1,700:q", {{"TUNEKIT_EMS", "off"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(after_banner(run.out), "No EMS detected.\n" + sb_line(16, "stereo", 44100) + PROMPT);
    EXPECT_TRUE(has_sound(folder.wav()));
}

struct MissingCase {
    const char* what;
    bool b1;
    bool b2;
};

// Either effect missing: the wave-load line after the device line, a note of where the
// first missing one was looked for, and playback never starts (so no sound file is left).
TEST(WavdemoProgram, WithoutAnEffect) {
    for (const MissingCase c :
         {MissingCase{"no b1.wav", false, true}, MissingCase{"no b2.wav", true, false},
          MissingCase{"neither", false, false}}) {
        SCOPED_TRACE(c.what);
        DemoFolder folder;
        ASSERT_TRUE(folder.ok());
        if (!c.b1) std::filesystem::remove(folder.path() / "b1.wav");
        if (!c.b2) std::filesystem::remove(folder.path() / "b2.wav");
        ProgramRun run = folder.run("sb16", "100:1,200:q");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(after_banner(run.out), EMS_LINE + sb_line(16, "stereo", 44100) +
                                             "Wavload error: Couldn't open wav file.\n");
        EXPECT_EQ(run.err,
                  std::string("wavdemo: ") + (c.b1 ? "b2.wav" : "b1.wav") + " was looked for in " +
                      std::filesystem::canonical(folder.path()).string() + "\n" + NO_FAULTS);
        EXPECT_FALSE(std::filesystem::exists(folder.wav()));
    }
}

TEST(WavdemoProgram, StereoEffectIsRefused) {
    const auto others = corpus_files("wav_other");
    if (others.empty()) GTEST_SKIP() << "no corpus";
    DemoFolder folder;
    ASSERT_TRUE(folder.ok());
    for (const auto& path : others) {
        if (path.filename().string().find("Screenshot") == std::string::npos) continue;
        std::filesystem::copy_file(path, folder.path() / "b2.wav",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ProgramRun run = folder.run("gus", "100:1");
    EXPECT_EQ(after_banner(run.out),
              EMS_LINE + gus_line() + "Wavload error: Only mono WAV's are supported.\n");
}

// Without a key script the keys are the bytes of standard input, and its end reads as 'q':
// a closed input cannot leave the demo waiting.
TEST(WavdemoProgram, EndOfInputQuits) {
    DemoFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::filesystem::path empty = folder.path() / "empty";
    const std::filesystem::path keys = folder.path() / "keys";
    { std::ofstream(empty.string()); }
    { std::ofstream(keys.string()) << "1Q3x"; }
    for (const auto& input : {empty, keys}) {
        SCOPED_TRACE(input.filename().string());
        ProgramRun run = folder.run_with_input("sb16", input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(after_banner(run.out), EMS_LINE + sb_line(16, "stereo", 44100) + PROMPT);
        EXPECT_EQ(run.err, NO_FAULTS);
    }
}

}  // namespace
