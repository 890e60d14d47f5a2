/*
 * Runs each module file through the reference players and the replay routine and gathers how their
 * traces compare. judge_files reads a file, picks its format from the content, obtains the traces
 * and files the outcome as a comparison or as a skip with its reason. module_files supplies the
 * list of paths.
 */
#include "oracle/judge_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "oracle/oracle_traces.h"
#include "oracle/routine_trace.h"

namespace {

std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
    // A file that cannot be opened yields no bytes, so it ends up skipped as an unknown format.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

Judgement judge_files(const std::vector<std::filesystem::path>& paths) {
    Judgement judgement;
    for (const std::filesystem::path& path : paths) {
        const std::string name = path.filename().string();
        const std::vector<uint8_t> bytes = file_bytes(path);
        const ModuleFormat format = module_format(bytes);
        if (format == ModuleFormat::OTHER) {
            judgement.skipped.push_back(name + ": not a MOD, S3M or XM");
            continue;
        }
        std::string error;
        std::optional<OracleTraces> oracles = oracle_traces(bytes, format, ORACLE_MAX_TICKS, error);
        std::optional<TickTrace> routine;
        // Run only once the oracles have their traces, so `error` holds the reason of the step
        // that failed.
        if (oracles) routine = routine_trace(bytes, ORACLE_MAX_TICKS, error);
        if (!oracles || !routine) {
            judgement.skipped.push_back(name + ": " + error);
            continue;
        }
        FileComparison file = compare_traces(*routine, *oracles);
        file.name = name;
        file.format = format;
        judgement.files.push_back(std::move(file));
        // The second oracle's trace is optional; without it the file is still judged, but there is
        // no agreement to record.
        if (oracles->openmpt) {
            FileComparison agreement = compare_oracles(oracles->xmp, *oracles->openmpt);
            agreement.name = name;
            agreement.format = format;
            judgement.oracle_agreement.push_back(std::move(agreement));
        }
    }
    return judgement;
}

std::vector<std::filesystem::path> module_files(const std::vector<std::filesystem::path>& folders) {
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& folder : folders) {
        if (std::filesystem::is_regular_file(folder)) {
            files.push_back(folder);
            continue;
        }
        std::error_code error;
        // With the error_code argument, a folder that cannot be opened gives an empty range
        // instead of throwing.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
    }
    // Directory order is unspecified, so sorting keeps results in the same order from run to run.
    std::sort(files.begin(), files.end());
    return files;
}
