/*
 * Runs the built tunetrace program on small files in a temporary directory and checks its exit
 * status, its trace and its error text. The song from short_song is short enough to work out its
 * line count and length by hand, and it is traced both directly and after packing with tunepack.
 */
#include <gtest/gtest.h>

#include "fixtures/mod_writer.h"
#include "program_runner.h"

namespace {

std::vector<uint8_t> short_song() {
    ModSong song;
    song.patterns.emplace_back(4);
    song.patterns[0].at(0, 0) = ModCell{428, 1, 0xA, 0x01};
    // Effect B with parameter 0 jumps back to the first position, which ends the song after row 3,
    // so four of the 64 rows play.
    song.patterns[0].at(3, 1) = ModCell{214, 1, 0xB, 0x00};
    song.samples = {{"Lead", 50, 0, 64, 0, 50, std::vector<uint8_t>(100, 5)}};
    return write_mod(song);
}

class Tunetrace : public ::testing::Test {
  protected:
    ProgramRun tunetrace(const std::vector<std::string>& arguments) {
        return run_program(built_program("tunetrace", "tunetrace"), arguments, work.path());
    }
    TempDir work;
};

TEST_F(Tunetrace, UsageWithoutOneFile) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"-h"}, {"a.mod", "b.mod"}}) {
        const ProgramRun run = tunetrace(arguments);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: tunetrace FILE"), std::string::npos);
    }
}

TEST_F(Tunetrace, AFileThatDoesNotLoadIsAnError) {
    const ProgramRun run = tunetrace({"missing.mod"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "TuneTrace Error: Error opening file\n");
}

TEST_F(Tunetrace, TracesTheSongToItsEnd) {
    (void)work.write("song.mod", short_song());
    const ProgramRun run = tunetrace({"song.mod"});
    EXPECT_EQ(run.status, 0);
    // rfind from position 0 can match only at the start, so this checks that the heading comes
    // first.
    EXPECT_EQ(run.out.rfind("tick\ttime_ms\t", 0), 0u);
    // Four rows of six ticks, four channels each, then the end line.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2 + 24 * 4);
    // At the default tempo of 125 a tick lasts 20 ms, so 24 ticks make 480 ms.
    EXPECT_NE(run.out.find("\n# end song_ms=480.000\n"), std::string::npos);
}

TEST_F(Tunetrace, AUniFileTracesAsItsSource) {
    (void)work.write("song.mod", short_song());
    const ProgramRun pack =
        run_program(built_program("tunepack", "tunepack"), {"song.mod"}, work.path());
    ASSERT_EQ(pack.status, 0) << pack.out;
    // Whole outputs are compared, so a file name or file type in the trace would make this fail.
    EXPECT_EQ(tunetrace({"song.UNI"}).out, tunetrace({"song.mod"}).out);
}

}  // namespace
