/*
 * Runs the built tunetag program on module files written to a temporary directory and checks its
 * exit status, its printed text and the commands it hands to the shell. Where a shell is wanted,
 * COMSPEC names a script that appends its arguments to the file in SHELL_LOG, and the tests
 * compare that log with blocks built by shell_call. The log lasts for a whole test, so several
 * runs in one test add up unless the log is removed between them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures/mod_writer.h"
#include "program_runner.h"
#include "renamed_uni.h"

namespace {

// Expected once at the head of the output, however many files the run goes through.
const std::string BANNER =
    "TuneTag 0.1.0 - adds file descriptions to music modules\n"
    "Part of the tunekit toolkit; report problems on its issue tracker.\n\n";

// The sample length of 50 counts 16-bit words, which matches the 100 data bytes. Those bytes end
// the file, and the cut in SampleDataIsNeverRead depends on that.
std::vector<uint8_t> song_named(const std::string& name) {
    ModSong song;
    song.name = name;
    song.patterns.emplace_back(4);
    song.samples = {{"Lead", 50, 0, 64, 0, 1, std::vector<uint8_t>(100, 5)}};
    return write_mod(song);
}

// The text as the programs print it: control characters as "?".
std::string visible(std::string text) {
    for (char& c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass as control
        // characters without the cast.
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    }
    return text;
}

class Tunetag : public ::testing::Test {
  protected:
    void SetUp() override {
        // The stand-in shell writes each argument it gets on a line of its own, then a blank.
        shell_ = tools.path() / "shell";
        std::ofstream script(shell_);
        // The quotes around $@ keep an argument with spaces on one line, and >> keeps the calls of
        // earlier runs.
        script << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done "
                  ">>\"$SHELL_LOG\"\n"
                  "echo >>\"$SHELL_LOG\"\n";
        // Closing writes out the buffered text. It has to come before the first run, as a script
        // still open for writing can be refused by the system or be read half written.
        script.close();
        // A newly written file has no execute permission, and without it the shell could not be
        // started.
        std::filesystem::permissions(shell_, std::filesystem::perms::owner_all);
    }

    // Runs in the work directory, so tests can give bare file names and patterns. The script and
    // its log stay in the other directory, out of reach of those patterns.
    ProgramRun tunetag(const std::vector<std::string>& arguments, bool with_shell = true) {
        ProgramSetup setup;
        setup.environment.emplace_back("SHELL_LOG", (tools.path() / "log").string());
        if (with_shell) setup.environment.emplace_back("COMSPEC", shell_.string());
        return run_program(built_program("tunetag", "tunetag"), arguments, work.path(), setup);
    }

    // Tests that expect no call compare this with an empty string, so a log that was never created
    // has to read as empty.
    std::string shell_log() const { return read_text_file(tools.path() / "log"); }

    // The log block of one call: the shell's path, /C, the whole command as a single argument,
    // then the blank line. Quotes inside the command are characters the shell received, so they
    // show up in the log.
    std::string shell_call(const std::string& command) const {
        return shell_.string() + "\n/C\n" + command + "\n\n";
    }

    TempDir work;
    TempDir tools;
    std::filesystem::path shell_;
};

TEST_F(Tunetag, RunsTheShellDirectlyWithAQuotedNameAndACleanedSong) {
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

TEST_F(Tunetag, ShellIsFoundAlongThePath) {
    (void)work.write("one.mod", song_named("Found"));
    // Built by hand because tunetag() would give the shell's full path. Here COMSPEC is a bare
    // name, and the tools directory comes first in PATH, so the search finds the script there.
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

TEST_F(Tunetag, AFileThatFailsDoesNotStopTheOthers) {
    (void)work.write("a.mod", song_named("Alpha"));
    (void)work.write("bad.mod", std::vector<uint8_t>(3000, 'x'));
    (void)work.write("c.mod", song_named("Gamma"));
    const ProgramRun run = tunetag({"a.mod", "missing.mod", "bad.mod", "c.mod"});
    // One failure is enough for status 1, even though the first and last files were described.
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

// A file that is not described says why on standard error; none of them is a failure.
TEST_F(Tunetag, AFileNotDescribedSaysWhy) {
    // One file per run; song is the raw name stored in the module.
    struct Case {
        std::string file;
        std::string song;
        std::string shown;  // the file name as printed
        std::string reason;
    };
    // The blank name is made of spaces and control characters, so nothing is left to describe once
    // it is cleaned. The other cases fail on the file name: a song name can lose characters and
    // still serve, but a changed file name would no longer name the file.
    const std::vector<Case> cases = {
        {"blank.mod", "  \x01\x02  ", "blank.mod", "it has no song name"},
        {"a&b.mod", "Named", "a&b.mod", "its name holds &, which the shell would take as syntax"},
        {"50%.mod", "Named", "50%.mod", "its name holds %, which the shell would take as syntax"},
        {"new\nline.mod", "Named", "new?line.mod", "its name holds a control character"},
        {"tab\tbed.mod", "Named", "tab?bed.mod", "its name holds a control character"},
        {"\x1b[1mbold.mod", "Named", "?[1mbold.mod", "its name holds a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        (void)work.write(c.file, song_named(c.song));
        const ProgramRun run = tunetag({c.file});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("Adding description to : " + c.shown + "\nSongname: "),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.err, "TuneTag: did not describe " + c.shown + ": " + c.reason + "\n");
        std::filesystem::remove(work.path() / c.file);
    }
    // Checked once after the loop, since the log only grows and a call from any of the cases would
    // still be in it.
    EXPECT_EQ(shell_log(), "");
}

// A shell that cannot be started is a failure of that file; the others are still tried.
TEST_F(Tunetag, AShellThatCannotBeStartedFailsTheFile) {
    (void)work.write("a.mod", song_named("Alpha"));
    (void)work.write("b.mod", song_named("Beta"));
    (void)tools.write("plain", {'#', '!'});  // not executable
    // A directory usually has its execute bits set, yet it cannot be run as a program, so this
    // differs from the plain file.
    std::filesystem::create_directory(tools.path() / "folder");
    // A full path and a bare name that lead nowhere, then two paths that exist but cannot be
    // executed.
    const std::pair<std::string, std::string> shells[] = {
        {(tools.path() / "missing").string(), "No such file or directory"},
        {"no-such-shell-anywhere", "No such file or directory"},
        {(tools.path() / "plain").string(), "Permission denied"},
        {(tools.path() / "folder").string(), "Permission denied"},
    };
    for (const auto& [shell, reason] : shells) {
        SCOPED_TRACE(shell);
        ProgramSetup setup;
        setup.environment = {{"COMSPEC", shell}};
        const ProgramRun run = run_program(built_program("tunetag", "tunetag"), {"a.mod", "b.mod"},
                                           work.path(), setup);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find("Songname: Alpha\n"), std::string::npos);
        EXPECT_NE(run.out.find("Songname: Beta\n"), std::string::npos);
        const std::string why = ": the shell " + shell + " could not be started: " + reason + "\n";
        // The whole error text is compared, so each file must report the failure exactly once, in
        // order.
        EXPECT_EQ(run.err, "TuneTag: did not describe a.mod" + why +
                               "TuneTag: did not describe b.mod" + why);
    }
}

// Control characters of a song name never reach the shell's command line, where a line end
// would end the command and start another, nor the terminal.
TEST_F(Tunetag, ControlCharactersOfSongNamesReachNeitherShellNorTerminal) {
    // The first name below has 21 characters, one more than the title field of a MOD file holds.
    // The song is therefore packed to a UNI file first and gets its names there.
    const auto source = work.write("source.mod", song_named("Placeholder"));
    ASSERT_EQ(
        run_program(built_program("tunepack", "tunepack"), {source.string()}, tools.path()).status,
        0);
    std::filesystem::remove(source);
    const std::vector<uint8_t> uni = read_file(tools.path() / "source.UNI");
    // Each pair is the raw song name and what should reach the shell: control characters are
    // dropped, with no space in their place. The literal after \x07 is split because the C of
    // "Clear" is a hex digit and would become part of the escape.
    const std::pair<std::string, std::string> cases[] = {
        {"line1\nm1.mod injected", "line1m1.mod injected"},
        {"\x1b[2J\x1b]0;title\x07"
         "Clear",
         "[2J]0;titleClear"},
        {"tab\there\rback\x7f", "tabhereback"},
    };
    for (const auto& [song, described] : cases) {
        SCOPED_TRACE(described);
        (void)work.write("song.UNI", renamed_uni(uni, song));
        // Without this, the second case would also find the first one's call in the log. In the
        // first pass there is no log yet, and remove accepts that.
        std::filesystem::remove(tools.path() / "log");
        const ProgramRun run = tunetag({"song.UNI"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // The terminal text differs from the command: each control character shows as "?", so the
        // first name prints as "line1?m1.mod injected".
        EXPECT_NE(run.out.find("Songname: " + visible(song) + "\nModtype : Protracker\n"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(shell_log(), shell_call("describe song.UNI \"" + described + "\""));
    }
}

TEST_F(Tunetag, WithoutComspecItSaysSoOnceAndGoesOn) {
    (void)work.write("a.mod", song_named("Alpha"));
    (void)work.write("b.mod", song_named("Beta"));
    const ProgramRun run = tunetag({"a.mod", "b.mod"}, false);
    EXPECT_EQ(run.status, 0);
    // An exact match on two files, so a message repeated for each file would fail here. The
    // missing shell leaves the status at 0.
    EXPECT_EQ(run.err, "TuneTag: COMSPEC is not set, so no descriptions can be written\n");
    EXPECT_NE(run.out.find("Songname: Alpha\n"), std::string::npos);
    EXPECT_NE(run.out.find("Songname: Beta\n"), std::string::npos);
    EXPECT_EQ(shell_log(), "");
}

TEST_F(Tunetag, SampleDataIsNeverRead) {
    std::vector<uint8_t> bytes = song_named("Cut short");
    // Takes 90 of the 100 sample bytes off the end; the header and the pattern stay whole.
    bytes.resize(bytes.size() - 90);
    (void)work.write("cut.mod", bytes);
    const ProgramRun run = tunetag({"cut.mod"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(shell_log(), shell_call("describe cut.mod \"Cut short\""));
}

}  // namespace
