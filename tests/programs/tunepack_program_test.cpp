#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures/mod_writer.h"
#include "fixtures/xm_writer.h"
#include "loaded_dump.h"
#include "program_runner.h"

namespace {

const std::string BANNER =
    "TunePack 0.1.0 - converts music modules into UNI modules\n"
    "Part of the tunekit toolkit; report problems on its issue tracker.\n\n";

// Two patterns sharing most tracks, a looped lead and a bass sample.
ModSong small_song() {
    ModSong song;
    song.name = "Small song";
    song.song_length = 2;
    song.orders[1] = 1;
    song.patterns.assign(2, ModPattern(4));
    song.patterns[0].at(0, 0) = {428, 1, 0xC, 40};
    song.patterns[1].at(16, 1) = {856, 2, 0x4, 0x22};
    std::vector<uint8_t> lead(200), bass(300);
    for (std::size_t i = 0; i < lead.size(); ++i) lead[i] = static_cast<uint8_t>(i * 3);
    for (std::size_t i = 0; i < bass.size(); ++i) bass[i] = static_cast<uint8_t>(255 - i);
    song.samples = {{"Lead", 100, 0, 64, 10, 40, lead}, {"Bass", 150, 2, 50, 0, 1, bass}};
    return song;
}

class TunepackTest : public ::testing::Test {
  protected:
    ProgramRun tunepack(const std::vector<std::string>& arguments, const ProgramSetup& setup = {}) {
        return run_program(built_program("tunepack", "tunepack"), arguments, work.path(), setup);
    }

    TempDir work;    // the current directory of the program
    TempDir inputs;  // somewhere else
};

TEST_F(TunepackTest, UsageForNoArgumentOrAHelpSwitch) {
    const std::string usage = BANNER +
                              "Usage: TUNEPACK <mysong.mod> ... \n"
                              "Converts your modules to .UNI modules\n\n";
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"-h"}, {"--help"}, {"/?"}, {"-"}}) {
        const ProgramRun run = tunepack(arguments);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, usage);
    }
    EXPECT_TRUE(folder_names(work.path()).empty());
}

TEST_F(TunepackTest, ConvertsAnAbsolutePathIntoTheCurrentDirectory) {
    const auto source = inputs.write("small.mod", write_mod(small_song()));
    const ProgramRun run = tunepack({source.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, BANNER + "In file : " + source.string() +
                           "\nOut file: small.UNI\nSongname: Small song\nModtype : Protracker\n"
                           "\rOptimizing: 0%\rOptimizing: 12%\rOptimizing: 25%\rOptimizing: 37%"
                           "\rOptimizing: 50%\rOptimizing: 62%\rOptimizing: 75%\rOptimizing: 87%"
                           "\rOptimized : 5 tracks\nWriting samples.. Done.\n");
    EXPECT_EQ(folder_names(work.path()), std::vector<std::string>{"small.UNI"});

    // Read back, it is the folded source with the same sample bytes.
    const std::string expected = loaded_dump(source, Folding::FOLDED);
    ASSERT_NE(expected, "");
    EXPECT_EQ(loaded_dump(work.path() / "small.UNI"), expected);
    EXPECT_NE(expected.find(" tracks 3 "), std::string::npos);

    struct stat status {};
    ASSERT_EQ(stat((work.path() / "small.UNI").c_str(), &status), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

TEST_F(TunepackTest, ConvertingAUniFileAgainGivesTheSameBytes) {
    const auto source = inputs.write("small.mod", write_mod(small_song()));
    ASSERT_EQ(
        run_program(built_program("tunepack", "tunepack"), {source.string()}, inputs.path()).status,
        0);
    const ProgramRun run = tunepack({(inputs.path() / "small.UNI").string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Modtype : Protracker\n"), std::string::npos);
    EXPECT_EQ(read_file(work.path() / "small.UNI"), read_file(inputs.path() / "small.UNI"));
}

TEST_F(TunepackTest, WildcardsTakeOrdinaryFilesSortedPerArgument) {
    const std::vector<uint8_t> bytes = write_mod(small_song());
    for (const char* name : {"b.mod", "a.mod", ".hidden.mod", "A.MOD"})
        (void)inputs.write(name, bytes);
    std::filesystem::create_directory(inputs.path() / "c.mod");
    (void)work.write("z.mod", bytes);
    const std::string folder = inputs.path().string() + "/";
    const ProgramRun run = tunepack({"z.mod", folder + "*.mod", folder + "?.MOD"});
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<std::string> converted;
    for (std::size_t at = run.out.find("In file : "); at != std::string::npos;
         at = run.out.find("In file : ", at + 1)) {
        converted.push_back(run.out.substr(at + 10, run.out.find('\n', at) - at - 10));
    }
    EXPECT_EQ(converted, (std::vector<std::string>{"z.mod", folder + "a.mod", folder + "b.mod",
                                                   folder + "A.MOD"}));
    EXPECT_EQ(folder_names(work.path()),
              (std::vector<std::string>{"A.UNI", "a.UNI", "b.UNI", "z.UNI", "z.mod"}));
}

TEST_F(TunepackTest, PatternWithoutMatchIsReportedAsTyped) {
    const ProgramRun run = tunepack({"*.xm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, BANNER + "In file : *.xm\nTunePack Error: Error opening input file\n");
}

TEST_F(TunepackTest, FirstFailureEndsTheRunWithStatusOne) {
    const auto good = inputs.write("good.mod", write_mod(small_song()));
    const auto later = inputs.write("later.mod", write_mod(small_song()));
    const ProgramRun run = tunepack({good.string(), "missing.mod", later.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("In file : missing.mod\nTunePack Error: Error opening input file\n"),
              std::string::npos);
    EXPECT_EQ(run.out.find("later.mod"), std::string::npos);
    EXPECT_EQ(folder_names(work.path()), std::vector<std::string>{"good.UNI"});

    std::filesystem::create_directory(work.path() / "folder.mod");
    EXPECT_EQ(tunepack({"folder.mod"}).status, 1);
}

TEST_F(TunepackTest, FailedLoadLeavesAnExistingOutputAlone) {
    (void)work.write("song.UNI", {'k', 'e', 'e', 'p'});
    const auto source = inputs.write("song.mod", std::vector<uint8_t>(2000, 'x'));
    const ProgramRun run = tunepack({source.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Out file: song.UNI\nTunePack Error: Unknown module format.\n"),
              std::string::npos);
    EXPECT_EQ(folder_names(work.path()), std::vector<std::string>{"song.UNI"});
    EXPECT_EQ(read_file(work.path() / "song.UNI"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

TEST_F(TunepackTest, ExistingOutputIsReplacedOnSuccess) {
    (void)work.write("small.UNI", {'o', 'l', 'd'});
    const auto source = inputs.write("small.mod", write_mod(small_song()));
    EXPECT_EQ(tunepack({source.string()}).status, 0);
    EXPECT_GT(read_file(work.path() / "small.UNI").size(), 1000u);
}

TEST_F(TunepackTest, OutputThatIsTheInputIsRefused) {
    const auto source = inputs.write("small.mod", write_mod(small_song()));
    ASSERT_EQ(
        run_program(built_program("tunepack", "tunepack"), {source.string()}, work.path()).status,
        0);
    const std::vector<uint8_t> before = read_file(work.path() / "small.UNI");
    std::filesystem::create_directory(work.path() / "sub");
    std::filesystem::create_hard_link(work.path() / "small.UNI", work.path() / "sub" / "small.UNI");
    std::filesystem::create_symlink(work.path() / "small.UNI", inputs.path() / "small.UNI");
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

TEST_F(TunepackTest, MissingSampleBytesArePaddedWithAWarning) {
    std::vector<uint8_t> bytes = write_mod(small_song());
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

TEST_F(TunepackTest, SampleClaimingFarMoreDataThanThereIsIsRefused) {
    XmSong song;
    song.orders = {0};
    song.patterns.resize(1);
    song.patterns[0].no_data = true;
    XmSample sample;
    sample.length = 100;
    song.instruments.push_back(XmInstrument{});
    song.instruments[0].samples = {sample};
    std::vector<uint8_t> bytes = write_xm(song);
    // The sample header follows the 60 + 276 byte header, the empty pattern's 9 bytes and
    // the 263-byte instrument header; its first field is the length in bytes.
    constexpr std::size_t length_field = 60 + 276 + 9 + 263;
    ASSERT_EQ(bytes.at(length_field), 100);
    bytes[length_field + 3] = 0x40;  // a gigabyte more than the file holds
    const auto source = inputs.write("huge.xm", bytes);
    const ProgramRun run = tunepack({source.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("TunePack Error: Error loading sampleinfo\n"), std::string::npos)
        << run.out;
    EXPECT_TRUE(folder_names(work.path()).empty());
}

TEST_F(TunepackTest, WriteErrorLeavesNoOutputBehind) {
    (void)work.write("small.UNI", std::vector<uint8_t>(10, 1));
    const auto source = inputs.write("small.mod", write_mod(small_song()));
    ProgramSetup full_disk;
    full_disk.file_size_limit = 600;
    const ProgramRun run = tunepack({source.string()}, full_disk);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("TunePack Error: Error writing output file\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("Done."), std::string::npos);
    EXPECT_EQ(folder_names(work.path()), std::vector<std::string>{"small.UNI"});
    EXPECT_EQ(read_file(work.path() / "small.UNI"), std::vector<uint8_t>(10, 1));
}

}  // namespace
