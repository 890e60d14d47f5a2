// wavdemo where users get it wrong or the host lets it down: arguments and malformed
// settings, missing or unreadable effects, a run that never plays, a recording that cannot
// be written, a termination signal during a long scripted wait, a port cost below a tick, a
// Sound Blaster on another DMA channel than "BLASTER" says, no audio device, effects found
// in the installed data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_runs.h"
#include "fixtures/wav_writer.h"
#include "recorded_wav.h"

namespace {

namespace fs = std::filesystem;

const std::string PROMPT = "Press key 1,2,3,4 to play the wav files, press 'q' to quit.\n";
const std::string NO_EFFECT = "Wavload error: Couldn't open wav file.\n";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct RefusedRun {
    const char* what;
    std::string script;  // empty: the demo itself, without arguments
    Environment extra;
    int status;
    std::string out_part;
    std::string err_part;
};

// The command line takes --help and nothing else; a setting the machine does not know stops
// it with status 2 before anything runs. None of them leaves a sound file.
TEST(WavdemoRefusals, ArgumentsAndMalformedSettings) {
    const RefusedRun cases[] = {
        {"--help", "exec timeout 60 \"$0\" --help", {}, 0, "Usage: wavdemo\n", ""},
        {"-h", "exec timeout 60 \"$0\" -h", {}, 0, "  1  b1.wav on the left at 12000 Hz", ""},
        {"an argument it does not know", "exec timeout 60 \"$0\" -x", {}, 2, "", "wavdemo: "},
        {"two arguments", "exec timeout 60 \"$0\" --help --help", {}, 2, "", "wavdemo: "},
        {"TUNEKIT_FAULTS=yes", "", {{"TUNEKIT_FAULTS", "yes"}}, 2, "", "TUNEKIT_FAULTS"},
        {"a trailing comma in the keys", "", {{"TUNEKIT_KEYS", "100:1,"}}, 2, "", "TUNEKIT_KEYS"},
        {"an empty key entry", "", {{"TUNEKIT_KEYS", "100:1,,200:q"}}, 2, "", "TUNEKIT_KEYS"},
    };
    DemoFolder folder;
    ASSERT_TRUE(folder.ok());
    for (const RefusedRun& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run = c.script.empty() ? folder.run("sb16", "100:1,200:q", c.extra)
                                          : folder.run_script(c.script, "sb16", "100:q", c.extra);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(contains(run.out, c.out_part)) << run.out;
        EXPECT_TRUE(contains(run.err, c.err_part)) << run.err;
        if (c.status == 0) {
            EXPECT_EQ(run.err, "");
        }
        EXPECT_FALSE(fs::exists(folder.wav()));
        EXPECT_FALSE(fs::exists(folder.path() / "tunekit.wav"));
    }
}

struct UnplayedRun {
    const char* what;
    const char* cards;
    void (*prepare)(const fs::path& folder);
    std::string tail;  // the output after the EMS line
    bool note;         // the error output says where b1.wav was looked for
};

void remove_b1(const fs::path& folder) {
    fs::remove(folder / "b1.wav");
}
void b1_is_a_fifo(const fs::path& folder) {
    remove_b1(folder);
    ASSERT_EQ(mkfifo((folder / "b1.wav").c_str(), 0600), 0);
}
void b1_is_a_folder(const fs::path& folder) {
    remove_b1(folder);
    fs::create_directory(folder / "b1.wav");
}
void keep_all(const fs::path& /*folder*/) {}

// A run that fails before it plays says why, names the folder an effect that could not be
// opened was looked for in, and leaves no WAV file. A FIFO is refused, not waited on.
TEST(WavdemoRefusals, RunsThatNeverPlayLeaveNoWavFile) {
    const std::string sb16 =
        "Using Soundblaster & compatibles for 16 bit stereo sound at 44100 Hz\n\n";
    const UnplayedRun cases[] = {
        {"no card", "none", keep_all,
         "Driver error: You don't have any of the supported sound-devices.\n", false},
        {"no b1.wav", "sb16", remove_b1, sb16 + NO_EFFECT, true},
        {"no b1.wav on the Ultrasound", "gus", remove_b1,
         "Using Gravis Ultrasound for 16 bit stereo sound at 44100 Hz\n\n" + NO_EFFECT, true},
        {"b1.wav a FIFO", "sb16", b1_is_a_fifo, sb16 + NO_EFFECT, true},
        {"b1.wav a folder", "sb16", b1_is_a_folder, sb16 + NO_EFFECT, true},
    };
    for (const UnplayedRun& c : cases) {
        SCOPED_TRACE(c.what);
        DemoFolder folder;
        ASSERT_TRUE(folder.ok());
        c.prepare(folder.path());
        ProgramRun run = folder.run_script("exec timeout 60 \"$0\"", c.cards, "100:1,300:q");
        EXPECT_EQ(run.status, 0);
        const std::string out = run.out.substr(run.out.find("(fseg E000)\n") + 12);
        EXPECT_EQ(out, c.tail);
        const std::string note =
            "wavdemo: b1.wav was looked for in " + fs::canonical(folder.path()).string() + "\n";
        EXPECT_EQ(run.err, (c.note ? note : "") + NO_FAULTS);
        EXPECT_FALSE(fs::exists(folder.wav()));
    }
}

// A disk that is full from the start stops the machine before it runs (status 2); one that
// fills while it plays ends the run with status 1 (the card's own recording or the machine's
// mixed frames alike); each says on standard error what could not be written.
TEST(WavdemoRefusals, RecordingThatCannotBeWritten) {
    struct Case {
        const char* what;
        const char* cards;
        std::string script;
        std::string wav;
        int status;
        std::string error;
    };
    const std::string limited = "ulimit -f 100; trap '' XFSZ; exec timeout 60 \"$0\"";
    const Case cases[] = {
        {"/dev/full", "sb16", "exec timeout 60 \"$0\"", "/dev/full", 2,
         "emu: cannot write /dev/full: No space left on device\n"},
        {"full while the Sound Blaster plays", "sb16", limited, "out.wav", 1,
         "emu: cannot write out.wav: File too large\n"},
        {"full while the Ultrasound plays", "gus", limited, "out.wav", 1,
         "emu: cannot write out.wav: File too large\n"},
    };
    DemoFolder folder;
    ASSERT_TRUE(folder.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run =
            folder.run_script(c.script, c.cards, "100:1,1500:3,3000:q", {{"TUNEKIT_WAV", c.wav}});
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(contains(run.err, c.error)) << run.err;
    }
}

// The first termination signal ends the demo its own way at once, however far off the next
// scripted key is, in either time mode: the WAV file complete and small.
TEST(WavdemoRefusals, TerminationSignalDuringAFarOffScriptedKey) {
    for (const char* time : {"deterministic", "live"}) {
        SCOPED_TRACE(time);
        DemoFolder folder;
        ASSERT_TRUE(folder.ok());
        // The signal goes to the demo alone (timeout would pass on a second one to its
        // group); a watchdog stands in for the time limit.
        ProgramRun run = folder.run_script(
            "\"$0\" & demo=$!; (sleep 60; kill -KILL $demo) & watchdog=$!; sleep 1; "
            "kill -TERM $demo; wait $demo; status=$?; kill $watchdog; exit $status",
            "sb16", "200:3,3600000:q", {{"TUNEKIT_TIME", time}});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(contains(run.out, PROMPT)) << run.out;
        EXPECT_EQ(run.err, NO_FAULTS);
        std::optional<RecordedWav> wav = read_recorded_wav(folder.wav());
        ASSERT_TRUE(wav);
        EXPECT_EQ(wav->stated_data_bytes, wav->data_bytes_in_file);
        EXPECT_LT(fs::file_size(folder.wav()), 256u << 20);
    }
}

// Below one crystal tick (69.8 ns) a port access still takes time, so the timer's busy
// wait at install ends and the session runs through.
TEST(WavdemoRefusals, PortCostBelowATick) {
    DemoFolder folder;
    ASSERT_TRUE(folder.ok());
    for (const char* ns : {"1", "69"}) {
        SCOPED_TRACE(ns);
        ProgramRun run = folder.run_script("exec timeout 60 \"$0\"", "sb16", "100:1,400:q",
                                           {{"TUNEKIT_PORT_NS", ns}});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(contains(run.out, PROMPT)) << run.out;
        EXPECT_EQ(run.err, NO_FAULTS);
    }
}

// "BLASTER" names a channel the card is not on: the driver programs that one, the card waits
// on its own, and the silence that follows is counted as a fault.
TEST(WavdemoRefusals, SoundBlasterOnAnotherDmaChannelThanBlasterSays) {
    const std::pair<const char*, const char*> cases[] = {
        {"sb16", "A220 I5 D1 H7 T6"},  // the card's 16-bit channel is 5
        {"sbpro", "A220 I5 D3 T4"},    // the card is on 1
    };
    DemoFolder folder;
    ASSERT_TRUE(folder.ok());
    for (const auto& [cards, blaster] : cases) {
        SCOPED_TRACE(cards);
        ProgramRun run = folder.run(cards, "100:1,600:q", {{"BLASTER", blaster}});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(contains(run.out, PROMPT)) << run.out;
        EXPECT_TRUE(contains(run.err, "unprogrammed DMA: ")) << run.err;
        EXPECT_FALSE(contains(run.err, "unprogrammed DMA: 0 bytes")) << run.err;
    }
}

// Without an audio device the sound goes to the WAV file, and one line says so and names
// it, in place of the audio libraries' own complaints.
TEST(WavdemoRefusals, NoAudioDeviceOneLine) {
    DemoFolder folder;
    ASSERT_TRUE(folder.ok());
    ProgramRun run = folder.run_script("exec timeout 60 \"$0\"", "sb16", "100:1,400:q",
                                       {{"TUNEKIT_TIME", "live"},
                                        {"TUNEKIT_AUDIO", "auto"},
                                        {"SDL_AUDIODRIVER", "no-such-driver"}});
    EXPECT_EQ(run.status, 0);
    const std::string first = run.err.substr(0, run.err.find('\n') + 1);
    EXPECT_TRUE(contains(first, "emu: no audio device can be opened (")) << run.err;
    EXPECT_TRUE(contains(first, "); the sound goes to out.wav\n")) << run.err;
    EXPECT_EQ(run.err.substr(first.size()), NO_FAULTS);
    EXPECT_TRUE(fs::exists(folder.wav()));
}

// Installed, the demo finds the effects in <prefix>/share/tunekit when the current folder
// has none, and names both folders when neither has them. Effects with other chunks before
// or after their data play as well.
TEST(WavdemoRefusals, EffectsFromTheInstalledDataFolder) {
    DemoFolder folder;
    ASSERT_TRUE(folder.ok());
    const fs::path bin = folder.path() / "prefix" / "bin";
    const fs::path data = folder.path() / "prefix" / "share" / "tunekit";
    fs::create_directories(bin);
    fs::create_directories(data);
    fs::create_directory(folder.path() / "run");
    fs::copy_file(wavdemo_program(), bin / "wavdemo");
    WavFile chunky;
    chunky.data = std::vector<uint8_t>(8000, 0x20);
    chunky.chunks_before_data = {{"fact", {0x40, 0x1F, 0, 0}}, {"LIST", std::vector<uint8_t>(21)}};
    chunky.chunks_after_data = {{"LIST", std::vector<uint8_t>(30)}};
    {
        const std::vector<uint8_t> bytes = write_wav(chunky);
        std::ofstream(data / "b1.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    fs::rename(folder.path() / "b2.wav", data / "b2.wav");
    fs::remove(folder.path() / "b1.wav");
    const std::string script = "cd run && exec timeout 60 ../prefix/bin/wavdemo";

    ProgramRun found =
        folder.run_script(script, "sb16", "100:1,300:3,800:q", {{"TUNEKIT_WAV", "../out.wav"}});
    EXPECT_EQ(found.status, 0);
    EXPECT_TRUE(contains(found.out, PROMPT)) << found.out;
    EXPECT_EQ(found.err, NO_FAULTS);

    fs::remove(data / "b1.wav");
    ProgramRun missing = folder.run_script(script, "sb16", "100:1,300:q");
    EXPECT_TRUE(contains(missing.out, NO_EFFECT)) << missing.out;
    EXPECT_EQ(missing.err, "wavdemo: b1.wav was looked for in " +
                               fs::canonical(folder.path() / "run").string() + " and in " +
                               fs::canonical(data).string() + "\n" + NO_FAULTS);
}

}  // namespace
