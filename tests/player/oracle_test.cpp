// The replay routine against libxmp and libopenmpt over every MOD, S3M and XM of the corpus:
// the figures per format and measure, the first differing tick of each file and measure,
// and a failure for each figure below its target (unless listed, with its cause, among the
// known shortfalls).
//
// Where the two oracles part, the tracker's own behaviour decides, and a file is judged by
// the better of the two for positions, tempo and length (tests/oracle/oracle_mapping_test
// pins the cases found: Protracker's tempo change lasting into the row's first tick,
// FastTracker's pattern loop started again). On the corpus the two agree tick for tick on
// positions, speed, tempo and length; the test prints any file where that stops being so.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "helpers/test_files.h"
#include "oracle/judge_files.h"

#if TUNEKIT_ORACLES

namespace {

// Figures still below their targets, each with its cause. A listed figure may not fall
// below the share it had when it was listed, and the test fails once it reaches its target,
// so that the entry goes with the fix.
struct Shortfall {
    ModuleFormat format;
    Measure measure;
    double share;
    const char* cause;
};

// May be left empty.
const std::vector<Shortfall> SHORTFALLS = {};

const Shortfall* listed_shortfall(ModuleFormat format, Measure measure) {
    for (const Shortfall& shortfall : SHORTFALLS) {
        if (shortfall.format == format && shortfall.measure == measure) return &shortfall;
    }
    return nullptr;
}

void expect_target(const FormatSummary& summary, Measure measure) {
    const double share = summary.tallies[measure].ratio();
    const double goal = target(summary.format, measure);
    const std::string what =
        std::string(module_format_name(summary.format)) + " " + std::string(measure_name(measure));
    if (const Shortfall* shortfall = listed_shortfall(summary.format, measure)) {
        EXPECT_LT(share, goal) << what << " reached its target: remove it from SHORTFALLS";
        EXPECT_GE(share, shortfall->share) << what << " fell further: " << shortfall->cause;
        return;
    }
    EXPECT_GE(share, goal) << what;
}

std::vector<std::filesystem::path> corpus_modules() {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"mod", "s3m", "xm"}) {
        for (const std::filesystem::path& file : corpus_files(folder)) files.push_back(file);
    }
    return files;
}

}  // namespace

TEST(ReplayOracle, CorpusMeetsTheTargets) {
    if (corpus_folder().empty()) GTEST_SKIP() << "corpus not found (TUNEKIT_CORPUS)";
    const Judgement judgement = judge_files(corpus_modules());
    for (const std::string& skipped : judgement.skipped) ADD_FAILURE() << skipped;
    ASSERT_FALSE(judgement.files.empty());

    const std::vector<FormatSummary> summaries = summarize(judgement.files);
    std::printf("%s\n%s", format_summary(summaries).c_str(),
                format_differences(judgement.files).c_str());
    const std::string disagreements = format_differences(judgement.oracle_agreement);
    if (!disagreements.empty()) {
        std::printf("where libxmp and libopenmpt part:\n%s", disagreements.c_str());
    }
    for (const FormatSummary& summary : summaries) {
        for (size_t m = 0; m < MEASURE_COUNT; ++m) expect_target(summary, static_cast<Measure>(m));
    }
}

#else

TEST(ReplayOracle, NeedsLibxmpAndLibopenmpt) {
    GTEST_SKIP() << "libxmp or libopenmpt not found by pkg-config";
}

#endif
