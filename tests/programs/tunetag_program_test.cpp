#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures/mod_writer.h"
#include "program_runner.h"

namespace {

const std::string BANNER =
    "TuneTag 0.1.0 - adds file descriptions to music modules\n"
    "Part of the tunekit toolkit; report problems on its issue tracker.\n\n";

std::vector<uint8_t> song_named(const std::string& name) {
    ModSong song;
    song.name = name;
    song.patterns.emplace_back(4);
    song.samples = {{"Lead", 50, 0, 64, 0, 1, std::vector<uint8_t>(100, 5)}};
    return write_mod(song);
}

class TunetagTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The stand-in shell writes each argument it gets on a line of its own, then a blank.
        shell_ = tools.path() / "shell";
        std::ofstream script(shell_);
        script << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done "
                  ">>\"$SHELL_LOG\"\n"
                  "echo >>\"$SHELL_LOG\"\n";
        script.close();
        std::filesystem::permissions(shell_, std::filesystem::perms::owner_all);
    }

    ProgramRun tunetag(const std::vector<std::string>& arguments, bool with_shell = true) {
        ProgramSetup setup;
        setup.environment.emplace_back("SHELL_LOG", (tools.path() / "log").string());
        if (with_shell) setup.environment.emplace_back("COMSPEC", shell_.string());
        return run_program(built_program("tunetag", "tunetag"), arguments, work.path(), setup);
    }

    std::string shell_log() const { return read_text_file(tools.path() / "log"); }

    std::string shell_call(const std::string& command) const {
        return shell_.string() + "\n/C\n" + command + "\n\n";
    }

    TempDir work;
    TempDir tools;
    std::filesystem::path shell_;
};

TEST_F(TunetagTest, UsageForNoArgumentOrAHelpSwitch) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"-h"}, {"--help"}, {"/?"}}) {
        const ProgramRun run = tunetag(arguments);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, BANNER +
                               "Usage: TUNETAG <mysong.mod> ...\n"
                               "Adds 4Dos descriptions to your music modules\n\n");
    }
    EXPECT_EQ(shell_log(), "");
}

TEST_F(TunetagTest, RunsTheShellDirectlyWithAQuotedNameAndACleanedSong) {
    (void)work.write("one.mod", song_named("First tune"));
    (void)work.write("two words.mod", song_named("A \"b\" <1%> & c|d^e"));
    const ProgramRun run = tunetag({"*.mod"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              BANNER +
                  "Adding description to : one.mod\nSongname: First tune\nModtype : Protracker\n"
                  "Adding description to : two words.mod\n"
                  "Songname: A \"b\" <1%> & c|d^e\nModtype : Protracker\n");
    EXPECT_EQ(shell_log(), shell_call("describe one.mod \"First tune\"") +
                               shell_call("describe \"two words.mod\" \"A b 1  cde\""));
}

TEST_F(TunetagTest, ShellIsFoundAlongThePath) {
    (void)work.write("one.mod", song_named("Found"));
    ProgramSetup setup;
    setup.environment = {{"SHELL_LOG", (tools.path() / "log").string()},
                         {"COMSPEC", "shell"},
                         {"PATH", tools.path().string() + ":/usr/bin:/bin"}};
    EXPECT_EQ(
        run_program(built_program("tunetag", "tunetag"), {"one.mod"}, work.path(), setup).status,
        0);
    // A script sees its own path as $0, whatever name it was started by.
    EXPECT_EQ(shell_log(), shell_call("describe one.mod \"Found\""));
}

TEST_F(TunetagTest, AFileThatFailsDoesNotStopTheOthers) {
    (void)work.write("a.mod", song_named("Alpha"));
    (void)work.write("bad.mod", std::vector<uint8_t>(3000, 'x'));
    (void)work.write("c.mod", song_named("Gamma"));
    const ProgramRun run = tunetag({"a.mod", "missing.mod", "bad.mod", "c.mod"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(
                  "Adding description to : missing.mod\nTuneTag Error: Error opening input file\n"
                  "Adding description to : bad.mod\nTuneTag Error: Unknown module format.\n"
                  "Adding description to : c.mod\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(shell_log(),
              shell_call("describe a.mod \"Alpha\"") + shell_call("describe c.mod \"Gamma\""));
}

TEST_F(TunetagTest, NoCommandWithoutASongNameOrForAnUnsafeFileName) {
    (void)work.write("blank.mod", song_named("  \x01\x02  "));
    (void)work.write("a&b.mod", song_named("Named"));
    (void)work.write("50%.mod", song_named("Named"));
    const ProgramRun run = tunetag({"blank.mod", "a&b.mod", "50%.mod"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Adding description to : blank.mod\nSongname: (null)\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("Adding description to : a&b.mod\nSongname: Named\n"),
              std::string::npos);
    EXPECT_EQ(shell_log(), "");
}

TEST_F(TunetagTest, WithoutComspecItSaysSoOnceAndGoesOn) {
    (void)work.write("a.mod", song_named("Alpha"));
    (void)work.write("b.mod", song_named("Beta"));
    const ProgramRun run = tunetag({"a.mod", "b.mod"}, false);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "TuneTag: COMSPEC is not set, so no descriptions can be written\n");
    EXPECT_NE(run.out.find("Songname: Alpha\n"), std::string::npos);
    EXPECT_NE(run.out.find("Songname: Beta\n"), std::string::npos);
    EXPECT_EQ(shell_log(), "");
}

TEST_F(TunetagTest, SampleDataIsNeverRead) {
    std::vector<uint8_t> bytes = song_named("Cut short");
    bytes.resize(bytes.size() - 90);
    (void)work.write("cut.mod", bytes);
    const ProgramRun run = tunetag({"cut.mod"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(shell_log(), shell_call("describe cut.mod \"Cut short\""));
}

}  // namespace
