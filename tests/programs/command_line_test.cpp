// What both module programs do with their command line before any module is read, and
// with inputs that are not plain files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "program_runner.h"

namespace {

// The texts a program is expected to print, compared byte for byte, so a change to a program's
// wording, spacing or version has to be made here too.
struct Program {
    std::string folder;  // also the program's name
    std::string banner;
    std::string usage;
};

// The banner ends in an empty line and the usage follows it directly; tests join the two without
// adding anything between them.
const Program TUNEPACK = {
    "tunepack",
    "TunePack 0.1.0 - converts music modules into UNI modules\n"
    "Part of the tunekit toolkit; report problems on its issue tracker.\n\n",
    "Usage: TUNEPACK <mysong.mod> ... \n"
    "Converts your modules to .UNI modules\n\n"
    "Options (before the file names):\n"
    "  -d, --output-dir DIR  write the UNI files into DIR instead of the current folder\n"
    "  -k, --keep-going      convert every file even when one fails, then count the failures\n"
    "  -q, --quiet           print errors only\n"
    "  -h, --help            show this text\n"
    "      --version         show the version\n"
    "  --                    end of the options: every later argument is a file name\n",
};

// Has no -d, -k or -q, so the cases below expect those it is given to be refused as unknown.
const Program TUNETAG = {
    "tunetag",
    "TuneTag 0.1.0 - adds file descriptions to music modules\n"
    "Part of the tunekit toolkit; report problems on its issue tracker.\n\n",
    "Usage: TUNETAG <mysong.mod> ...\n"
    "Adds 4Dos descriptions to your music modules\n\n"
    "Options (before the file names):\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n"
    "  --             end of the options: every later argument is a file name\n",
};

// One run of a program and all it must give back.
struct Case {
    // A reference, so that a case refers to TUNEPACK or TUNETAG itself; the program must outlive
    // the case.
    const Program& program;
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
};

// Runs the cases in order in the same folder, so files left by one are there for the next. The
// checks are EXPECTs: a wrong status still lets the output and the later cases be compared, and
// the trace names the command line that failed.
void expect_runs(const std::vector<Case>& cases, const TempDir& folder) {
    for (const Case& c : cases) {
        std::string typed = c.program.folder;
        for (const std::string& argument : c.arguments) typed += " " + argument;
        SCOPED_TRACE(typed);
        ProgramSetup setup;
        setup.time_limit = 20;  // a program that waits for ever fails the test instead
        const ProgramRun result = run_program(built_program(c.program.folder, c.program.folder),
                                              c.arguments, folder.path(), setup);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// Help that was asked for ends with status 0, while a command line without a file name prints the
// same text with 255. Complaints go to the error output and leave the standard output empty,
// without even the banner.
TEST(CommandLine, HelpVersionAndUnknownOptions) {
    const auto usage = [](const Program& p) { return p.banner + p.usage; };
    const auto refusal = [](const Program& p, const std::string& complaint) {
        // Tells the programs apart by address, so p must be one of the two constants; a copy of
        // TUNEPACK would get TuneTag's prefix.
        return (&p == &TUNEPACK ? "TunePack: " : "TuneTag: ") + complaint + "\n" + p.usage;
    };
    // "-k -q" counts as no arguments since no file name follows. --help wins over a file name
    // behind it. In "-kx" the letters are read one by one, so the complaint names -x, the first
    // unknown one. The song.mod named here does not exist, which does not matter, as these runs
    // end before opening a file.
    const std::vector<Case> cases = {
        {TUNEPACK, {}, 255, usage(TUNEPACK), ""},
        {TUNEPACK, {"/?"}, 255, usage(TUNEPACK), ""},
        {TUNEPACK, {"-k", "-q"}, 255, usage(TUNEPACK), ""},
        {TUNEPACK, {"-h"}, 0, usage(TUNEPACK), ""},
        {TUNEPACK, {"--help", "song.mod"}, 0, usage(TUNEPACK), ""},
        {TUNEPACK, {"--version"}, 0, "TunePack 0.1.0\n", ""},
        {TUNEPACK, {"-x", "song.mod"}, 255, "", refusal(TUNEPACK, "option -x is unknown")},
        {TUNEPACK, {"-kx"}, 255, "", refusal(TUNEPACK, "option -x is unknown")},
        {TUNEPACK, {"--frob"}, 255, "", refusal(TUNEPACK, "option --frob is unknown")},
        {TUNEPACK, {"--help=me"}, 255, "", refusal(TUNEPACK, "option --help takes no value")},
        {TUNEPACK, {"-d"}, 255, "", refusal(TUNEPACK, "option -d needs a value")},
        {TUNEPACK,
         {"--output-dir"},
         255,
         "",
         refusal(TUNEPACK, "option --output-dir needs a value")},
        {TUNETAG, {}, 255, usage(TUNETAG), ""},
        {TUNETAG, {"/?"}, 255, usage(TUNETAG), ""},
        {TUNETAG, {"-h"}, 0, usage(TUNETAG), ""},
        {TUNETAG, {"--help"}, 0, usage(TUNETAG), ""},
        {TUNETAG, {"--version"}, 0, "TuneTag 0.1.0\n", ""},
        {TUNETAG, {"-k", "song.mod"}, 255, "", refusal(TUNETAG, "option -k is unknown")},
        {TUNETAG, {"--quiet"}, 255, "", refusal(TUNETAG, "option --quiet is unknown")},
    };
    const TempDir folder;
    expect_runs(cases, folder);
    // None of these command lines may leave a file behind.
    EXPECT_TRUE(folder_names(folder.path()).empty());
}

// A FIFO would make open wait for a writer; both programs refuse it at once, as any input
// that is not a plain file, and tunetag goes on with the next file.
TEST(CommandLine, InputsThatAreNotPlainFilesAreRefusedWithoutWaiting) {
    const TempDir folder;
    // Nobody opens the other end of the pipe, so a program that did a plain blocking open would
    // hang until the time limit of expect_runs.
    ASSERT_EQ(mkfifo((folder.path() / "pipe.mod").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.path() / "dir.mod");
    // Each refusal shows twice: the general error on the standard output and the cause on the
    // error output. TuneTag ends with 1 after trying both files, and gives the directory a cause
    // of its own. Its COMSPEC line comes once, ahead of the files, and is expected because the
    // variable should not be set for these runs.
    const std::vector<Case> cases = {
        {TUNEPACK,
         {"pipe.mod"},
         1,
         TUNEPACK.banner + "In file : pipe.mod\nTunePack Error: Error opening input file\n",
         "TunePack: cannot read pipe.mod: not a plain file\n"},
        {TUNEPACK,
         {"/dev/null"},
         1,
         TUNEPACK.banner + "In file : /dev/null\nTunePack Error: Error opening input file\n",
         "TunePack: cannot read /dev/null: not a plain file\n"},
        {TUNETAG,
         {"pipe.mod", "dir.mod"},
         1,
         TUNETAG.banner +
             "Adding description to : pipe.mod\nTuneTag Error: Error opening input file\n" +
             "Adding description to : dir.mod\nTuneTag Error: Error opening input file\n",
         "TuneTag: COMSPEC is not set, so no descriptions can be written\n"
         "TuneTag: cannot read pipe.mod: not a plain file\n"
         "TuneTag: cannot read dir.mod: Is a directory\n"},
    };
    expect_runs(cases, folder);
}

}  // namespace
