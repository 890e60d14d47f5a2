#include <gmock/gmock.h>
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

TEST(RoundTrip, CorpusModules) {
    const auto files = corpus_files("mod");
    if (files.empty()) GTEST_SKIP() << "no corpus";
    expect_round_trips(files);
}

// XM and S3M files bring what MODs lack: envelopes, note maps, 16-bit and delta samples.
TEST(RoundTrip, CorpusModulesOfOtherFormats) {
    std::vector<std::filesystem::path> files = corpus_files("s3m");
    const auto xm = corpus_files("xm");
    files.insert(files.end(), xm.begin(), xm.end());
    if (files.empty()) GTEST_SKIP() << "no corpus";
    expect_round_trips(files);
}

// The modules a generator in tools/ writes into a fresh folder, which `folder` keeps.
std::vector<std::filesystem::path> generated_modules(const std::string& generator,
                                                     const TempDir& folder) {
    const ProgramRun made =
        run_program(built_program("tools", generator), {folder.path().string()}, folder.path());
    EXPECT_EQ(made.status, 0) << made.err;
    std::vector<std::filesystem::path> files;
    for (const std::string& name : folder_names(folder.path()))
        files.push_back(folder.path() / name);
    return files;
}

TEST(RoundTrip, GeneratedModules) {
    const TempDir generated;
    const auto files = generated_modules("make_demo_mods", generated);
    ASSERT_EQ(files.size(), 3u);
    expect_round_trips(files);
}

// No real files of these formats are at hand: one generated module of each (MED twice, in
// both block formats).
TEST(RoundTrip, GeneratedUltFarDsmMedModules) {
    const TempDir generated;
    const auto files = generated_modules("make_demo_ult_far_dsm_med", generated);
    ASSERT_EQ(files.size(), 5u);
    expect_round_trips(files);
}

// MTM, 669 and STM have no corpus files either; the generated S3M and XM add what the
// corpus ones may lack together (an envelope with sustain and loop, a 16-bit delta sample,
// a pattern of 32 rows, an order list with markers).
TEST(RoundTrip, GeneratedTrackerModules) {
    const TempDir generated;
    const auto files = generated_modules("make_demo_s3m_xm_mtm_669_stm", generated);
    ASSERT_EQ(files.size(), 5u);
    expect_round_trips(files);
    // Each is taken by its own loader: none looks like Scream Tracker 2 to the loaders asked
    // before the others.
    const std::pair<const char*, const char*> formats[] = {{"composer.669", "669"},
                                                           {"fasttracker.xm", "FastTracker v2.00"},
                                                           {"multitracker.mtm", "MTM"},
                                                           {"scream2.stm", "Screamtracker 2"},
                                                           {"scream3.s3m", "Screamtracker 3.xx"}};
    for (const auto& [name, format] : formats) {
        EXPECT_THAT(loaded_dump(generated.path() / name),
                    testing::HasSubstr("\nformat \"" + std::string(format) + "\"\n"))
            << name;
    }
}

}  // namespace
