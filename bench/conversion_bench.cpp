// The whole conversion of a set of modules (load, fold, write, copy the samples) against a
// plain copy of the same files through the same chunked reads and writes. Run the two and
// compare their times: the conversion should cost little more than the copy.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/module_formats.h"
#include "modlib/loader.h"
#include "tunepack/convert.h"
#include "tunepack/sample_copy.h"
#include "tunepack/sample_recorder.h"

namespace {

std::vector<std::filesystem::path> corpus_modules() {
    const char* configured = std::getenv("TUNEKIT_CORPUS");
    const std::filesystem::path folder =
        std::filesystem::path(configured ? configured : TUNEKIT_CORPUS) / "mod";
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) files.push_back(std::filesystem::absolute(entry.path()));
    }
    return files;
}

uint64_t total_size(const std::vector<std::filesystem::path>& files) {
    uint64_t bytes = 0;
    for (const auto& file : files) bytes += std::filesystem::file_size(file);
    return bytes;
}

// Runs in a private folder, as both jobs write their files into the current directory, with
// the converter's messages going nowhere.
class Workplace {
  public:
    Workplace() : previous_(std::filesystem::current_path()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tunekit-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
        std::filesystem::current_path(folder_);
        std::fflush(stdout);
        saved_stdout_ = dup(fileno(stdout));
        if (std::freopen("/dev/null", "w", stdout) == nullptr) saved_stdout_ = -1;
    }
    ~Workplace() {
        std::fflush(stdout);
        if (saved_stdout_ >= 0) {
            dup2(saved_stdout_, fileno(stdout));
            close(saved_stdout_);
        }
        std::filesystem::current_path(previous_);
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    Workplace(const Workplace&) = delete;
    void clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            std::filesystem::remove(entry.path());
        }
    }
    Workplace& operator=(const Workplace&) = delete;

  private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
    int saved_stdout_ = -1;
};

bool copy_file(const std::filesystem::path& from) {
    std::FILE* input = std::fopen(from.c_str(), "rb");
    std::FILE* output = std::fopen(from.filename().c_str(), "wb");
    const bool copied =
        input != nullptr && output != nullptr &&
        copy_sample_data(input, output, static_cast<uint32_t>(std::filesystem::file_size(from)))
            .written;
    if (input != nullptr) std::fclose(input);
    return output != nullptr && std::fclose(output) == 0 && copied;
}

template <class Job>
void run_over_corpus(benchmark::State& state, Job job) {
    const std::vector<std::filesystem::path> files = corpus_modules();
    if (files.empty()) {
        state.SkipWithError("no corpus of modules");
        return;
    }
    unregister_all_loaders();
    register_all_loaders();
    sample_store_bind(recorder_store());
    {
        Workplace workplace;
        for (auto _ : state) {
            for (const auto& file : files) {
                if (!job(file)) state.SkipWithError("a file failed");
            }
            // Each round writes new files, as a first conversion does: replacing files is
            // costlier on some file systems, and for both jobs in a different way.
            state.PauseTiming();
            workplace.clear();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total_size(files)));
    state.counters["files"] = static_cast<double>(files.size());
}

void BM_ConvertModules(benchmark::State& state) {
    run_over_corpus(state, [](const std::filesystem::path& file) {
        return Converter(ConvertSettings{}).convert(file.c_str());
    });
}

void BM_CopyModules(benchmark::State& state) {
    run_over_corpus(state, copy_file);
}

}  // namespace

BENCHMARK(BM_ConvertModules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyModules)->Unit(benchmark::kMillisecond);
