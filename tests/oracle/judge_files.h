// The replay routine against both oracles over a list of module files: what the corpus test
// and the tracecmp tool share.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "oracle/trace_compare.h"

struct Judgement {
    std::vector<FileComparison> files;
    // The two oracles against each other on the same files, where both loaded them.
    std::vector<FileComparison> oracle_agreement;
    // Files that could not be judged (not MOD, S3M or XM; refused by a loader), with why.
    std::vector<std::string> skipped;
};

[[nodiscard]] Judgement judge_files(const std::vector<std::filesystem::path>& paths);

// Every regular file under the folders (or the files themselves), sorted.
[[nodiscard]] std::vector<std::filesystem::path> module_files(
    const std::vector<std::filesystem::path>& folders);
