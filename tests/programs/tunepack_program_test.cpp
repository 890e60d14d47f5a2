/*
 * Runs the built converter as a child process and checks what a user would see: printed text, exit
 * status and the files left behind. The module writers make the inputs in memory; most are stored
 * in one temporary folder and converted in another, so a listing of the working folder shows the
 * outputs and anything else a run left there. Results are compared byte for byte, or by loading
 * source and output and comparing their dumps. Where several cases share a working folder, it is
 * usually emptied between them, because an earlier case's file could satisfy a later check.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "fixtures/mod_writer.h"
#include "fixtures/s669_writer.h"
#include "fixtures/xm_writer.h"
#include "loaded_dump.h"
#include "program_runner.h"
#include "renamed_uni.h"
#include "tunepack/output_file.h"

namespace {

// Compared as part of the whole output, so a change to the program's greeting has to be made here
// too. The second newline at the end is the blank line before the first "In file :".
const std::string BANNER =
    "TunePack 0.1.0 - converts music modules into UNI modules\n"
    "Part of the tunekit toolkit; report problems on its issue tracker.\n\n";

// Two patterns sharing most tracks, a looped lead and a bass sample.
ModSong small_song() {
    // Other tests rely on the track count that follows from this song: 2 patterns of 4 channels
    // are 8 tracks, six of them blank and two with different notes, so folding leaves 3.
    ModSong song;
    song.name = "Small song";
    song.song_length = 2;
    song.orders[1] = 1;
    song.patterns.assign(2, ModPattern(4));
    // One cell in channel 0 of the first pattern, then one in channel 1 of the second. A different
    // note in a third track would leave 4 distinct tracks and break the expected count of 5 folded
    // ones.
    song.patterns[0].at(0, 0) = {428, 1, 0xC, 40};
    song.patterns[1].at(16, 1) = {856, 2, 0x4, 0x22};
    // Sizes in bytes. MOD sample headers count 16-bit words, hence the 100 and 150 given below for
    // 200 and 300 bytes.
    std::vector<uint8_t> lead(200), bass(300);
    for (std::size_t i = 0; i < lead.size(); ++i) lead[i] = static_cast<uint8_t>(i * 3);
    // Counts down from 255 and wraps, so the last 50 bytes run 5, 4, 3, 2, 1, 0, 255 and on down
    // to 212. Being nearly all nonzero, they can be told from zero padding, which the test with
    // missing sample bytes needs.
    for (std::size_t i = 0; i < bass.size(); ++i) bass[i] = static_cast<uint8_t>(255 - i);
    song.samples = {{"Lead", 100, 0, 64, 10, 40, lead}, {"Bass", 150, 2, 50, 0, 1, bass}};
    return song;
}

// googletest builds a new fixture object for each test, so both folders are new each time and no
// test sees the files of another.
class Tunepack : public ::testing::Test {
  protected:
    // run_program makes `work` the child's current directory, so relative names in `arguments` are
    // looked up there and outputs land there unless an option names a folder. Tests that need a
    // conversion elsewhere call run_program directly.
    ProgramRun tunepack(const std::vector<std::string>& arguments, const ProgramSetup& setup = {}) {
        return run_program(built_program("tunepack", "tunepack"), arguments, work.path(), setup);
    }

    TempDir work;    // the current directory of the program
    TempDir inputs;  // somewhere else
};

TEST_F(Tunepack, ConvertsAnAbsolutePathIntoTheCurrentDirectory) {
    const auto source = inputs.write("small.mod", write_mod(small_song()));
    const ProgramRun run = tunepack({source.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The whole text is compared, so an extra or missing line fails too. The 5 is the 8 tracks of
    // the song less the 3 distinct ones.
    EXPECT_EQ(run.out, BANNER + "In file : " + source.string() +
                           "\nOut file: small.UNI\nSongname: Small song\nModtype : Protracker\n"
                           "Optimized : 5 tracks\nWriting samples.. Done.\n");
    EXPECT_EQ(folder_names(work.path()), std::vector<std::string>{"small.UNI"});

    // Read back, it is the folded source with the same sample bytes.
    const std::string expected = loaded_dump(source, Folding::FOLDED);
    // loaded_dump gives an empty string for a file that does not load, and two failed loads would
    // compare as equal.
    ASSERT_NE(expected, "");
    EXPECT_EQ(loaded_dump(work.path() / "small.UNI"), expected);
    EXPECT_NE(expected.find(" tracks 3 "), std::string::npos);

    // The keyword `struct` is needed because the function stat hides the type of the same name.
    struct stat status {};
    ASSERT_EQ(stat((work.path() / "small.UNI").c_str(), &status), 0);
    // The mask can be read only by setting it, so it is set to 0 and put back at once. The child
    // inherited the same mask: with 022 the expected mode is 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

// The first conversion runs in `inputs` because the source and result of the second are both
// called small.UNI; in one folder the program would refuse to write over its own input.
TEST_F(Tunepack, ConvertingAUniFileAgainGivesTheSameBytes) {
    const auto source = inputs.write("small.mod", write_mod(small_song()));
    ASSERT_EQ(
        run_program(built_program("tunepack", "tunepack"), {source.string()}, inputs.path()).status,
        0);
    const ProgramRun run = tunepack({(inputs.path() / "small.UNI").string()});
    EXPECT_EQ(run.status, 0);
    // The type text is carried inside the UNI file, so a second conversion still names the format
    // the song first came from.
    EXPECT_NE(run.out.find("Modtype : Protracker\n"), std::string::npos);
    EXPECT_EQ(read_file(work.path() / "small.UNI"), read_file(inputs.path() / "small.UNI"));
}

// The program is started by execv without a shell, so the patterns arrive unexpanded and the
// matching is the program's own work.
TEST_F(Tunepack, WildcardsTakeOrdinaryFilesSortedPerArgument) {
    const std::vector<uint8_t> bytes = write_mod(small_song());
    for (const char* name : {"b.mod", "a.mod", ".hidden.mod", "A.MOD"})
        (void)inputs.write(name, bytes);
    // A directory whose name fits "*.mod". It has to be passed over: opening it as an input would
    // end the run with status 1.
    std::filesystem::create_directory(inputs.path() / "c.mod");
    (void)work.write("z.mod", bytes);
    const std::string folder = inputs.path().string() + "/";
    // Sorting stays within one argument: z.mod is first because it was typed first, "*.mod" adds
    // a.mod and b.mod, and A.MOD comes last through "?.MOD". The hidden file is left out because
    // "*" does not match a leading dot.
    const ProgramRun run = tunepack({"z.mod", folder + "*.mod", folder + "?.MOD"});
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<std::string> converted;
    for (std::size_t at = run.out.find("In file : "); at != std::string::npos;
         at = run.out.find("In file : ", at + 1)) {
        // The marker "In file : " is 10 characters long. For "In file : z.mod" the newline is at
        // `at` + 15, so 15 - 10 = 5 characters are taken.
        converted.push_back(run.out.substr(at + 10, run.out.find('\n', at) - at - 10));
    }
    EXPECT_EQ(converted, (std::vector<std::string>{"z.mod", folder + "a.mod", folder + "b.mod",
                                                   folder + "A.MOD"}));
    // folder_names sorts by byte value, which puts capitals first. A.UNI and a.UNI are two files
    // only on a case-sensitive file system.
    EXPECT_EQ(folder_names(work.path()),
              (std::vector<std::string>{"A.UNI", "a.UNI", "b.UNI", "z.UNI", "z.mod"}));
}

TEST_F(Tunepack, PatternWithoutMatchIsReportedAsTyped) {
    // Nothing in the folder matches, so the pattern is treated as an ordinary file name and fails
    // when it is opened.
    const ProgramRun run = tunepack({"*.xm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, BANNER + "In file : *.xm\nTunePack Error: Error opening input file\n");
}

TEST_F(Tunepack, FirstFailureEndsTheRunWithStatusOne) {
    const auto good = inputs.write("good.mod", write_mod(small_song()));
    const auto later = inputs.write("later.mod", write_mod(small_song()));
    // The missing name stands between two good ones: the output made before it must stay, and the
    // file after it must not even be announced.
    const ProgramRun run = tunepack({good.string(), "missing.mod", later.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("In file : missing.mod\nTunePack Error: Error opening input file\n"),
              std::string::npos);
    EXPECT_EQ(run.out.find("later.mod"), std::string::npos);
    EXPECT_EQ(folder_names(work.path()), std::vector<std::string>{"good.UNI"});

    // A name that exists but is a directory has to fail as well, even when it is typed out in
    // full.
    std::filesystem::create_directory(work.path() / "folder.mod");
    EXPECT_EQ(tunepack({"folder.mod"}).status, 1);
}

TEST_F(Tunepack, FailedLoadLeavesAnExistingOutputAlone) {
    (void)work.write("song.UNI", {'k', 'e', 'e', 'p'});
    // 2000 bytes reach past the 1084-byte head of a MOD file, so the four bytes at offset 1080
    // that mark the format are present and read "xxxx".
    const auto source = inputs.write("song.mod", std::vector<uint8_t>(2000, 'x'));
    const ProgramRun run = tunepack({source.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Out file: song.UNI\nTunePack Error: Unknown module format.\n"),
              std::string::npos);
    // The exact listing also shows that the failed run left no temporary file.
    EXPECT_EQ(folder_names(work.path()), std::vector<std::string>{"song.UNI"});
    EXPECT_EQ(read_file(work.path() / "song.UNI"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

TEST_F(Tunepack, ExistingOutputIsReplacedOnSuccess) {
    (void)work.write("small.UNI", {'o', 'l', 'd'});
    const auto source = inputs.write("small.mod", write_mod(small_song()));
    EXPECT_EQ(tunepack({source.string()}).status, 0);
    EXPECT_GT(read_file(work.path() / "small.UNI").size(), 1000u);
}

TEST_F(Tunepack, OutputThatIsTheInputIsRefused) {
    const auto source = inputs.write("small.mod", write_mod(small_song()));
    ASSERT_EQ(
        run_program(built_program("tunepack", "tunepack"), {source.string()}, work.path()).status,
        0);
    const std::vector<uint8_t> before = read_file(work.path() / "small.UNI");
    std::filesystem::create_directory(work.path() / "sub");
    // A hard link is a second name for the same file with no trace of the first in its path, so
    // comparing or resolving paths cannot detect it; the identity of the files has to be compared.
    // The symbolic link below is the opposite case, where resolving the path is enough.
    std::filesystem::create_hard_link(work.path() / "small.UNI", work.path() / "sub" / "small.UNI");
    std::filesystem::create_symlink(work.path() / "small.UNI", inputs.path() / "small.UNI");
    // The last part of each name is small.UNI, so each run would write the small.UNI in `work`,
    // which is the very file it reads.
    for (const std::string& name :
         {std::string("small.UNI"), std::string("./small.UNI"),
          (work.path() / "small.UNI").string(), std::string("sub/small.UNI"),
          (inputs.path() / "small.UNI").string()}) {
        const ProgramRun run = tunepack({name});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.out.find("Out file: small.UNI\nTunePack Error: Error opening output file\n"),
                  std::string::npos)
            << name;
        EXPECT_EQ(read_file(work.path() / "small.UNI"), before) << name;
    }
    EXPECT_EQ(folder_names(work.path()), (std::vector<std::string>{"small.UNI", "sub"}));
}

TEST_F(Tunepack, MissingSampleBytesArePaddedWithAWarning) {
    std::vector<uint8_t> bytes = write_mod(small_song());
    // The bass is stored last, so the cut falls inside it and leaves 250 of its 300 bytes.
    bytes.resize(bytes.size() - 50);
    const auto source = inputs.write("cut.mod", bytes);
    const ProgramRun run = tunepack({source.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "TunePack Warning: instrument 2, sample 1 (Bass) lacks 50 bytes of data, written as "
              "zeros\n");
    EXPECT_NE(run.out.find("Writing samples.. Done.\n"), std::string::npos);

    // The same as a file whose last 50 bytes are zeros.
    bytes.resize(bytes.size() + 50, 0);
    const auto padded = inputs.write("padded.mod", bytes);
    EXPECT_EQ(loaded_dump(work.path() / "cut.UNI"), loaded_dump(padded, Folding::FOLDED));
}

TEST_F(Tunepack, SampleClaimingFarMoreDataThanThereIsIsRefused) {
    XmSong song;
    song.orders = {0};
    song.patterns.resize(1);
    // Leaves the pattern with its 9-byte header alone, which the offset worked out below depends
    // on.
    song.patterns[0].no_data = true;
    XmSample sample;
    sample.length = 100;
    song.instruments.push_back(XmInstrument{});
    song.instruments[0].samples = {sample};
    std::vector<uint8_t> bytes = write_xm(song);
    // The sample header follows the 60 + 276 byte header, the empty pattern's 9 bytes and
    // the 263-byte instrument header; its first field is the length in bytes.
    constexpr std::size_t length_field = 60 + 276 + 9 + 263;
    // Confirms that the sum, 608, really lands on the length of 100 set above. It is an ASSERT
    // because changing some other byte would test something else.
    ASSERT_EQ(bytes.at(length_field), 100);
    // The length is a little-endian 32-bit number and this is its highest byte, so it becomes
    // 0x40000000 + 100 = 1073741924.
    bytes[length_field + 3] = 0x40;  // a gigabyte more than the file holds
    const auto source = inputs.write("huge.xm", bytes);
    const ProgramRun run = tunepack({source.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("TunePack Error: Error loading sampleinfo\n"), std::string::npos)
        << run.out;
    EXPECT_TRUE(folder_names(work.path()).empty());
}

TEST_F(Tunepack, WriteErrorLeavesNoOutputBehind) {
    (void)work.write("small.UNI", std::vector<uint8_t>(10, 1));
    const auto source = inputs.write("small.mod", write_mod(small_song()));
    ProgramSetup full_disk;
    // The finished file is over 1000 bytes, so writing stops partway. The limit holds for each
    // file the child writes, including the ones that capture its output, so it must stay large
    // enough for the printed messages.
    full_disk.file_size_limit = 600;
    const ProgramRun run = tunepack({source.string()}, full_disk);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("TunePack Error: Error writing output file\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("Done."), std::string::npos);
    // The reason can be reported because start_in_child ignores SIGXFSZ: the write fails with an
    // error and the program lives on to print it.
    EXPECT_EQ(run.err, "TunePack: cannot write small.UNI: File too large\n");
    EXPECT_EQ(folder_names(work.path()), std::vector<std::string>{"small.UNI"});
    // Ten bytes of 1 cannot be mistaken for the start of a UNI file, so a partly written result in
    // this place would show.
    EXPECT_EQ(read_file(work.path() / "small.UNI"), std::vector<uint8_t>(10, 1));
}

}  // namespace

// The input names a run reported with "In file : ", in order.
std::vector<std::string> inputs_reported(const std::string& out) {
    std::vector<std::string> names;
    // Searching on from `at` + 1 steps past the marker just found; starting at `at` would find the
    // same one forever.
    for (std::size_t at = out.find("In file : "); at != std::string::npos;
         at = out.find("In file : ", at + 1)) {
        names.push_back(out.substr(at + 10, out.find('\n', at) - at - 10));
    }
    return names;
}

void empty_folder(const TempDir& folder) {
    // Removes subfolders with their contents but keeps the folder itself, since later runs use it
    // as their current directory.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        std::filesystem::remove_all(entry.path());
}

// What is an option is decided from the arguments as typed: a matched file name beginning
// with "-" is a file, an argument after the first name is a name, "--" ends the options.
TEST_F(Tunepack, OptionsComeBeforeTheNamesAsTyped) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        // The names announced with "In file : ", including the one whose failure ended the run.
        std::vector<std::string> reported;
    };
    // In the first case "-x.mod" sorts before "a.mod" because "-" has the lower byte value. In the
    // fourth, "-k" after a name is itself a name: no such file exists and going on was not asked
    // for, so "-x.mod" is never reached.
    const std::vector<Case> cases = {
        {{"*.mod"}, 0, {"-x.mod", "a.mod"}},
        {{"--", "-x.mod"}, 0, {"-x.mod"}},
        {{"-k", "a.mod", "-x.mod"}, 0, {"a.mod", "-x.mod"}},
        {{"a.mod", "-k", "-x.mod"}, 1, {"a.mod", "-k"}},
        {{"-"}, 1, {"-"}},
        {{"--", "/?"}, 1, {"/?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        empty_folder(work);
        (void)work.write("-x.mod", write_mod(small_song()));
        (void)work.write("a.mod", write_mod(small_song()));
        const ProgramRun run = tunepack(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_EQ(inputs_reported(run.out), c.reported);
        for (const std::string& name : c.reported) {
            // The names in the table that end in .mod are the ones that exist, so the ending tells
            // whether an output is due, also for a file converted before the run failed.
            const bool converted = name.ends_with(".mod");
            EXPECT_EQ(std::filesystem::exists(work.path() / output_name(name.c_str())), converted)
                << name;
        }
    }
}

TEST_F(Tunepack, KeepGoingConvertsEveryFileAndCounts) {
    const std::string good = inputs.write("good.mod", write_mod(small_song())).string();
    const std::string later = inputs.write("later.mod", write_mod(small_song())).string();
    // This one opens but cannot be loaded, while missing.mod cannot be opened at all; both kinds
    // of failure have to be counted.
    const std::string bad = inputs.write("bad.mod", std::vector<uint8_t>(2000, 'x')).string();
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::size_t errors;
        std::string last_line;  // empty when no count is due
        std::vector<std::string> written;
    };
    // The first case ends with status 1 although both good files are written, since one failure is
    // enough. The last is the same situation without the option: the run stops at missing.mod,
    // prints no count and never reaches later.mod.
    const std::vector<Case> cases = {
        {{"-k", good, "missing.mod", bad, later},
         1,
         2,
         "2 converted, 2 failed\n",
         {"good.UNI", "later.UNI"}},
        {{"--keep-going", good, later}, 0, 0, "2 converted, 0 failed\n", {"good.UNI", "later.UNI"}},
        {{"-k", "missing.mod"}, 1, 1, "0 converted, 1 failed\n", {}},
        {{good, "missing.mod", later}, 1, 1, "", {"good.UNI"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        empty_folder(work);
        const ProgramRun run = tunepack(c.arguments);
        EXPECT_EQ(run.status, c.status);
        std::size_t errors = 0;
        for (std::size_t at = run.out.find("TunePack Error: "); at != std::string::npos;
             at = run.out.find("TunePack Error: ", at + 1)) {
            ++errors;
        }
        EXPECT_EQ(errors, c.errors) << run.out;
        if (!c.last_line.empty()) {
            EXPECT_TRUE(run.out.ends_with(c.last_line)) << run.out;
        }
        // Both sides are booleans, so a count must appear exactly when the case expects one.
        EXPECT_EQ(run.out.find(" converted, ") == std::string::npos, c.last_line.empty());
        EXPECT_EQ(folder_names(work.path()), c.written);
    }
}

TEST_F(Tunepack, OutputFolderTakesTheUniFiles) {
    const auto source = inputs.write("small.mod", write_mod(small_song()));
    ASSERT_EQ(tunepack({source.string()}).status, 0);
    // The reference result is read before the loop because empty_folder deletes the file at the
    // start of the first case.
    const std::vector<uint8_t> expected = read_file(work.path() / "small.UNI");
    const std::string absolute = (work.path() / "out").string();
    // The spellings cover a separate value, one joined by "=", one attached to the letter, and -d
    // at the end of a group taking the next argument. A folder typed as "out/" must not be shown
    // with a doubled slash.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-d", "out"}, "out/small.UNI"},
        {{"--output-dir", "out"}, "out/small.UNI"},
        {{"--output-dir=out/"}, "out/small.UNI"},
        {{"-dout"}, "out/small.UNI"},
        {{"-kd", absolute}, absolute + "/small.UNI"},
    };
    for (const auto& [options, shown] : cases) {
        SCOPED_TRACE(shown);
        empty_folder(work);
        // Made again for each case, after the clearing above removed it, because the program
        // treats a missing output folder as an error.
        std::filesystem::create_directory(work.path() / "out");
        std::vector<std::string> arguments = options;
        arguments.push_back(source.string());
        const ProgramRun run = tunepack(arguments);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("\nOut file: " + shown + "\n"), std::string::npos) << run.out;
        EXPECT_EQ(folder_names(work.path()), std::vector<std::string>{"out"});
        EXPECT_EQ(folder_names(work.path() / "out"), std::vector<std::string>{"small.UNI"});
        EXPECT_EQ(read_file(work.path() / "out" / "small.UNI"), expected);
    }
}

// The second input of a run whose output name the first already took is refused, instead
// of silently replacing what the run just wrote; a file from before the run is replaced.
TEST_F(Tunepack, SecondInputOfTheSameOutputNameIsRefused) {
    ModSong first = small_song();
    // The different song names let the dump at the end tell which input the output came from.
    first.name = "First";
    ModSong second = small_song();
    second.name = "Second";
    std::filesystem::create_directories(inputs.path() / "a");
    std::filesystem::create_directories(inputs.path() / "b");
    const std::string a = inputs.write("a/song.mod", write_mod(first)).string();
    const std::string b = inputs.write("b/song.mod", write_mod(second)).string();
    // MOD data under another extension: song.s3m and song.mod share the stem, so both lead to
    // song.UNI.
    const std::string a_s3m = inputs.write("a/song.s3m", write_mod(second)).string();
    struct Case {
        std::vector<std::string> arguments;
        std::string first_input;
    };
    // Naming one file twice counts as a clash as well, as the case with `b` and `b` shows.
    // `first_input` is the path the message must give as the earlier source.
    const std::vector<Case> cases = {
        {{"-k", a, b}, a}, {{a, a_s3m}, a}, {{"-k", b, b}, b}, {{"-d", ".", a, b}, a}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        empty_folder(work);
        (void)work.write("song.UNI", {'o', 'l', 'd'});
        const ProgramRun run = tunepack(c.arguments);
        EXPECT_EQ(run.status, 1);
        // The message shows the folder as it was typed, so -d with "." gives "./song.UNI".
        const std::string shown = c.arguments.front() == "-d" ? "./song.UNI" : "song.UNI";
        EXPECT_NE(
            run.out.find("Out file: " + shown + "\nTunePack Error: Error opening output file\n"),
            std::string::npos)
            << run.out;
        EXPECT_EQ(run.err, "TunePack: cannot write " + shown + ": already written from " +
                               c.first_input + " in this run\n");
        EXPECT_EQ(folder_names(work.path()), std::vector<std::string>{"song.UNI"});
        // Finding the first input's name shows both that the old file was replaced and that the
        // second input did not overwrite the result.
        const std::string name = c.first_input == a ? "First" : "Second";
        EXPECT_NE(loaded_dump(work.path() / "song.UNI").find(name), std::string::npos);
    }
}

// A module of 160 tracks: more tracks than percentages.
std::vector<uint8_t> many_tracks() {
    // Keeps the name and samples of the small song, but its 40 patterns of 4 channels are blank:
    // 160 equal tracks fold into one, which gives the 159 expected below.
    ModSong song = small_song();
    song.patterns.assign(40, ModPattern(4));
    song.song_length = 40;
    for (uint8_t p = 0; p < 40; ++p) song.orders[p] = p;
    return write_mod(song);
}

// The percentage is for someone watching a terminal, once per value it takes; a file or a
// pipe gets the closing line alone, and -q leaves only errors.
TEST_F(Tunepack, ProgressOnATerminalOnlyAndOncePerPercentage) {
    const auto source = inputs.write("many.mod", many_tracks());
    std::string every_percentage;
    // The carriage return rewrites the same terminal line. With 160 tracks and 100 values, some
    // tracks share a percentage, so a program that printed one for each track would repeat itself
    // and fail here.
    for (int percent = 0; percent < 100; ++percent)
        every_percentage += "\rOptimizing: " + std::to_string(percent) + "%";
    const std::string header = BANNER + "In file : " + source.string() +
                               "\nOut file: many.UNI\nSongname: Small song\nModtype : Protracker\n";
    struct Case {
        bool terminal;
        std::vector<std::string> arguments;
        std::string out;
    };
    // The expected text has bare newlines even on the terminal, because Terminal sets it to raw
    // mode. In the last case -q also silences the count that -k would print.
    const std::vector<Case> cases = {
        {true,
         {source.string()},
         header + every_percentage + "\rOptimized : 159 tracks\nWriting samples.. Done.\n"},
        {false, {source.string()}, header + "Optimized : 159 tracks\nWriting samples.. Done.\n"},
        {true, {"-q", source.string()}, ""},
        {false,
         {"--quiet", "-k", source.string(), "missing.mod"},
         "TunePack Error: Error opening input file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.terminal) + " " + c.arguments.front());
        ProgramSetup setup;
        setup.on_terminal = c.terminal;
        const ProgramRun run = tunepack(c.arguments, setup);
        EXPECT_EQ(run.out, c.out);
        // The case with four arguments is the one that names missing.mod. Another case of that
        // length would need a different test here.
        EXPECT_EQ(run.status, c.arguments.size() == 4 ? 1 : 0);
        EXPECT_EQ(run.err, c.arguments.size() == 4
                               ? "TunePack: cannot read missing.mod: No such file or directory\n"
                               : "");
        EXPECT_EQ(folder_names(work.path()), std::vector<std::string>{"many.UNI"});
    }
}

// Every error line keeps its fixed text; the line on standard error names the file and
// gives the system's reason where there is one.
TEST_F(Tunepack, EachErrorNamesTheFileAndTheReason) {
    const std::vector<uint8_t> song = write_mod(small_song());
    // 255 bytes is the longest file name common Linux file systems accept, so the input can exist,
    // while its output name with ".UNI" would have 259.
    const std::string long_name(255, 'n');
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> prepare;  // in the current folder
        std::vector<std::string> arguments;
        std::string error;
        std::string reason;
        bool needs_permission_checks = false;
    };
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the program starts.
    const auto write = [](const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    };
    // Keeps the module in a subfolder, so the current folder is free for whatever is to get in the
    // way of small.UNI.
    const auto source = [&](const std::filesystem::path& here) {
        std::filesystem::create_directory(here / "src");
        write(here / "src" / "small.mod", song);
    };
    const std::vector<Case> cases = {
        {"no such file",
         [](auto&) {},
         {"missing.mod"},
         "Error opening input file",
         "cannot read missing.mod: No such file or directory"},
        {"a directory",
         [](auto& here) { std::filesystem::create_directory(here / "dir.mod"); },
         {"dir.mod"},
         "Error opening input file",
         "cannot read dir.mod: Is a directory"},
        {"unreadable",
         [&](auto& here) {
             write(here / "locked.mod", song);
             std::filesystem::permissions(here / "locked.mod", std::filesystem::perms::none);
         },
         {"locked.mod"},
         "Error opening input file",
         "cannot read locked.mod: Permission denied",
         true},
        {"output is a directory",
         [&](auto& here) {
             source(here);
             std::filesystem::create_directory(here / "small.UNI");
         },
         {"src/small.mod"},
         "Error opening output file",
         "cannot write small.UNI: Is a directory"},
        {"output is the input",
         [&](auto& here) { write(here / "small.UNI", song); },
         {"small.UNI"},
         "Error opening output file",
         "cannot write small.UNI: same file as the input"},
        {"no output folder",
         source,
         {"-d", "nowhere", "src/small.mod"},
         "Error opening output file",
         "cannot write nowhere/small.UNI: No such file or directory"},
        {"output folder is a file",
         [&](auto& here) {
             source(here);
             // An empty ordinary file where the option expects a folder, so the path
             // plain/small.UNI cannot be followed.
             write(here / "plain", {});
         },
         {"-d", "plain", "src/small.mod"},
         "Error opening output file",
         "cannot write plain/small.UNI: Not a directory"},
        {"output folder read-only",
         [&](auto& here) {
             source(here);
             // Reading and searching stay allowed and writing does not, so the folder can be
             // looked into but no file can be created in it.
             std::filesystem::create_directory(here / "shut");
             std::filesystem::permissions(here / "shut", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
         },
         {"-d", "shut", "src/small.mod"},
         "Error opening output file",
         "cannot write shut/small.UNI: Permission denied",
         true},
        {"name too long",
         [&](auto& here) { write(here / long_name, song); },
         {long_name},
         "Error opening output file",
         "cannot write " + long_name + ".UNI: File name too long"},
        {"not a module",
         [&](auto& here) { write(here / "bad.mod", std::vector<uint8_t>(2000, 'x')); },
         {"bad.mod"},
         "Unknown module format.",
         "cannot convert bad.mod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Permission bits do not stop the superuser.
        if (c.needs_permission_checks && geteuid() == 0) continue;
        const TempDir here;
        c.prepare(here.path());
        const ProgramRun run =
            run_program(built_program("tunepack", "tunepack"), c.arguments, here.path());
        EXPECT_EQ(run.status, 1);
        // The error must be the last line printed, so nothing may follow it on standard output.
        EXPECT_TRUE(run.out.ends_with("\nTunePack Error: " + c.error + "\n")) << run.out;
        EXPECT_EQ(run.err, "TunePack: " + c.reason + "\n");
        // A refused output is found before the module is even loaded.
        if (c.error == "Error opening output file") {
            EXPECT_EQ(run.out.find("Songname:"), std::string::npos);
        }
        // Gives the owner full rights again before `here` goes out of scope, so no entry is left
        // locked. The checks above are EXPECT and not ASSERT so that a failing case still gets
        // this far.
        std::filesystem::permissions(here.path(), std::filesystem::perms::owner_all);
        for (const auto& entry : std::filesystem::directory_iterator(here.path()))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all);
    }
}

// A pipe that is already full: the program's first write to it waits until it is read,
// which no one does.
struct FullPipe {
    FullPipe() {
        if (pipe(ends) != 0) return;
        // Without this, the write that finds the pipe full would block the test itself instead of
        // ending the loop.
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const std::vector<char> chunk(4096, 'x');
        while (write(ends[1], chunk.data(), chunk.size()) > 0) {
        }
        // A non-blocking write of up to PIPE_BUF bytes is done whole or not at all, so the chunks
        // can stop with some room left. Single bytes use up the rest.
        while (write(ends[1], chunk.data(), 1) > 0) {
        }
        // The flag belongs to the open pipe and not to one descriptor, so the child would share it
        // through fork and dup2. Left on, the child's write would fail at once instead of waiting.
        fcntl(ends[1], F_SETFL, 0);
    }
    ~FullPipe() {
        // The read end stays open until here: with no reader, a write would raise SIGPIPE instead
        // of waiting.
        close(ends[0]);
        close(ends[1]);
    }
    int ends[2] = {-1, -1};
};

bool temporary_file_appears(const std::filesystem::path& folder) {
    // 2000 tries with 5 ms between them wait about 10 seconds in all, after which the caller is
    // told that the file never came.
    for (int tries = 0; tries < 2000; ++tries) {
        for (const std::string& name : folder_names(folder)) {
            if (name.starts_with(".tunepack-")) return true;
        }
        usleep(5000);
    }
    return false;
}

// A signal in the middle of a conversion removes the hidden temporary file and leaves the
// existing output as it was; the program still ends by that signal.
TEST_F(Tunepack, SignalDuringConversionLeavesNoTemporaryFile) {
    // Sample data cut off: the warning about it goes to standard error while the temporary
    // file exists, and waits there on the full pipe.
    S669Layout song;
    // Claims 5000 bytes while `sample_data` stays empty, which brings on the warning that has to
    // get stuck.
    song.samples = {{"cut", 5000}};
    song.patterns.resize(1);
    song.orders = {0};
    const auto source = inputs.write("song.669", write_s669(song));
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1}) {
        SCOPED_TRACE(strsignal(signal_number));
        empty_folder(work);
        (void)work.write("song.UNI", {'k', 'e', 'e', 'p'});
        // A new pipe for each signal, kept until the end of the round, so it is still full and
        // open while the child runs.
        const FullPipe full;
        ProgramSetup setup;
        setup.error_descriptor = full.ends[1];
        const TempDir capture;
        const Terminal no_terminal(false);
        // run_program would wait for the program to end, and this one ends only through the signal
        // sent below.
        const pid_t child = start_program(built_program("tunepack", "tunepack"), {source.string()},
                                          work.path(), capture, setup, no_terminal);
        // Must come before kill: a failed fork returns -1, and kill with -1 signals every process
        // the user may signal.
        ASSERT_GT(child, 0);
        const bool appeared = temporary_file_appears(work.path());
        // Sent even when no temporary file was seen, and `appeared` is checked only after the
        // wait, so a failing test does not leave a blocked child behind.
        kill(child, signal_number);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(appeared);
        // Catching the signal, tidying up and exiting with a status of its own is not enough: the
        // parent must see a death by that same signal.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_EQ(folder_names(work.path()), std::vector<std::string>{"song.UNI"});
        EXPECT_EQ(read_file(work.path() / "song.UNI"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    }
}

// Control characters of a song name reach the terminal as "?"; the UNI file keeps them.
TEST_F(Tunepack, SongNamesShowControlCharactersVisibly) {
    const auto source = inputs.write("small.mod", write_mod(small_song()));
    ASSERT_EQ(
        run_program(built_program("tunepack", "tunepack"), {source.string()}, inputs.path()).status,
        0);
    // ESC ]2; up to the BEL is the sequence that sets a terminal's window title. With the newline
    // and the DEL there are four control characters, which become the four question marks expected
    // below.
    const std::vector<uint8_t> uni =
        renamed_uni(read_file(inputs.path() / "small.UNI"), "\x1b]2;owned\x07red\nline\x7f");
    const auto stored = inputs.write("named.UNI", uni);
    const ProgramRun run = tunepack({stored.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("\nSongname: ?]2;owned?red?line?\nModtype : Protracker\n"),
              std::string::npos)
        << run.out;
    // Only the display changes: the stored name is copied with its control bytes, so the whole
    // file comes out identical.
    EXPECT_EQ(read_file(work.path() / "named.UNI"), uni);
}
