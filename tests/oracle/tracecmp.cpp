// tracecmp FOLDER|FILE...: the replay routine against libxmp and libopenmpt for any modules,
// with the same figures and first differences as the corpus test, so an engineer can
// iterate on a folder of their own. --dump FILE writes the routine's and libxmp's traces of
// one file, in the trace's text form, as NAME.routine.tsv and NAME.libxmp.tsv into the
// current folder, to be read side by side.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "oracle/judge_files.h"
#include "oracle/oracle_traces.h"
#include "oracle/routine_trace.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: tracecmp FOLDER|FILE...\n       tracecmp --dump FILE\n");
    return 2;
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

int dump(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    std::string error;
    std::optional<OracleTraces> oracles =
        oracle_traces(bytes, module_format(bytes), ORACLE_MAX_TICKS, error);
    std::optional<TickTrace> routine = routine_trace(bytes, ORACLE_MAX_TICKS, error);
    if (!oracles || !routine) {
        std::fprintf(stderr, "tracecmp: %s: %s\n", path, error.c_str());
        return 1;
    }
    const std::string base = std::filesystem::path(path).filename().string();
    if (!write_text(base + ".routine.tsv", format_tick_trace(*routine)) ||
        !write_text(base + ".libxmp.tsv", format_tick_trace(oracles->xmp))) {
        std::fprintf(stderr, "tracecmp: cannot write the traces of %s\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (std::strcmp(argv[1], "--dump") == 0) return argc == 3 ? dump(argv[2]) : usage();
    const std::vector<std::filesystem::path> folders(argv + 1, argv + argc);
    const Judgement judgement = judge_files(module_files(folders));
    for (const std::string& skipped : judgement.skipped) {
        std::printf("skipped %s\n", skipped.c_str());
    }
    std::printf("%s\n%s", format_summary(summarize(judgement.files)).c_str(),
                format_differences(judgement.files).c_str());
    const std::string disagreements = format_differences(judgement.oracle_agreement);
    if (!disagreements.empty()) {
        std::printf("\nwhere libxmp and libopenmpt part:\n%s", disagreements.c_str());
    }
    return 0;
}
