#include <gtest/gtest.h>

#include "loaded_dump.h"
#include "program_runner.h"
#include "tunepack/output_file.h"

namespace {

// Converts every file, checks that each UNI file reads back as its folded source with the
// same sample bytes and plays the same patterns, and that converting it again changes no byte.
void expect_round_trips(const std::vector<std::filesystem::path>& sources) {
    const TempDir first, second;
    std::vector<std::string> arguments;
    for (const auto& source : sources) arguments.push_back(source.string());
    const ProgramRun run =
        run_program(built_program("tunepack", "tunepack"), arguments, first.path());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.err, "");
    for (const auto& source : sources) {
        SCOPED_TRACE(source.string());
        const std::filesystem::path uni = first.path() / output_name(source.c_str());
        const std::string expected = loaded_dump(source, Folding::FOLDED);
        ASSERT_NE(expected, "");
        EXPECT_EQ(loaded_dump(uni), expected);
        EXPECT_EQ(loaded_patterns(uni), loaded_patterns(source));

        ASSERT_EQ(run_program(built_program("tunepack", "tunepack"), {uni.string()}, second.path())
                      .status,
                  0);
        EXPECT_EQ(read_file(second.path() / uni.filename()), read_file(uni));
    }
}

TEST(RoundTripTest, CorpusModules) {
    const auto files = corpus_files("mod");
    if (files.empty()) GTEST_SKIP() << "no corpus";
    expect_round_trips(files);
}

// XM and S3M files bring what MODs lack: envelopes, note maps, 16-bit and delta samples.
TEST(RoundTripTest, CorpusModulesOfOtherFormats) {
    std::vector<std::filesystem::path> files = corpus_files("s3m");
    const auto xm = corpus_files("xm");
    files.insert(files.end(), xm.begin(), xm.end());
    if (files.empty()) GTEST_SKIP() << "no corpus";
    expect_round_trips(files);
}

TEST(RoundTripTest, GeneratedModules) {
    const TempDir generated;
    const ProgramRun made = run_program(built_program("tools", "make_demo_modules"),
                                        {generated.path().string()}, generated.path());
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<std::filesystem::path> files;
    for (const std::string& name : folder_names(generated.path()))
        files.push_back(generated.path() / name);
    ASSERT_EQ(files.size(), 3u);
    expect_round_trips(files);
}

// No real files of these formats are at hand: one generated module of each (MED twice, in
// both block formats).
TEST(RoundTripTest, GeneratedUltFarDsmMedModules) {
    const TempDir generated;
    const ProgramRun made = run_program(built_program("tools", "make_demo_ult_far_dsm_med"),
                                        {generated.path().string()}, generated.path());
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<std::filesystem::path> files;
    for (const std::string& name : folder_names(generated.path()))
        files.push_back(generated.path() / name);
    ASSERT_EQ(files.size(), 5u);
    expect_round_trips(files);
}

}  // namespace
