// The whole conversion of a set of modules (load, fold, write, copy the samples), paired in
// the same rounds with two references over the same files: a plain copy through the same
// reader and chunked writes, and libxmp loading each module (when the benchmark was built
// with it). Each job's CPU time (user and system) is taken around its run over the set, so
// a busy machine slows all three alike; the counters give the conversion's time as a
// multiple of each reference, for the whole set and per format.
//
// The set: the MOD, S3M and XM folders of the corpus, or every file under the folder named
// by TUNEKIT_BENCH_MODULES. Files the converter cannot load are left out.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/module_formats.h"
#include "modlib/loader.h"
#include "tunepack/convert.h"
#include "tunepack/sample_copy.h"
#include "tunepack/sample_recorder.h"

#ifdef TUNEKIT_HAVE_LIBXMP
#include <xmp.h>
#endif

namespace {

using Files = std::vector<std::filesystem::path>;

Files files_under(const std::filesystem::path& folder) {
    Files files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file()) files.push_back(std::filesystem::absolute(it->path()));
    }
    return files;
}

Files benchmark_files() {
    if (const char* folder = std::getenv("TUNEKIT_BENCH_MODULES")) return files_under(folder);
    const char* configured = std::getenv("TUNEKIT_CORPUS");
    const std::filesystem::path corpus = configured ? configured : TUNEKIT_CORPUS;
    Files files;
    for (const char* format : {"mod", "s3m", "xm"}) {
        Files more = files_under(corpus / format);
        files.insert(files.end(), more.begin(), more.end());
    }
    return files;
}

// The format family by signature; the MOD family has its four letters at 1080.
std::string format_of(const std::filesystem::path& path) {
    std::array<char, 1084> head{};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "other";
    const std::size_t got = std::fread(head.data(), 1, head.size(), file);
    std::fclose(file);
    if (got >= 17 && std::memcmp(head.data(), "Extended Module: ", 17) == 0) return "xm";
    if (got >= 48 && std::memcmp(head.data() + 44, "SCRM", 4) == 0) return "s3m";
    if (got == head.size()) {
        bool letters = true;
        for (std::size_t i = 1080; i < 1084; ++i)
            letters = letters && head[i] >= 32 && head[i] < 127;
        if (letters) return "mod";
    }
    return "other";
}

void register_loaders_once() {
    static const bool registered = [] {
        register_all_loaders();
        sample_store_bind(recorder_store());
        return true;
    }();
    (void)registered;
}

bool converter_loads(const std::filesystem::path& path) {
    register_loaders_once();
    recorder_reset();
    return load_module(path.c_str()) != nullptr;
}

// Runs in a private folder, as the jobs write their files into the current directory, with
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
    Workplace& operator=(const Workplace&) = delete;
    // Each round writes new files, as a first conversion does: replacing files is costlier
    // on some file systems, and for each job in a different way.
    void clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            std::filesystem::remove(entry.path());
        }
    }

  private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
    int saved_stdout_ = -1;
};

bool convert(const std::filesystem::path& file) {
    return Converter(ConvertSettings{}).convert(file.c_str());
}

bool copy_file(const std::filesystem::path& from) {
    std::FILE* input = std::fopen(from.c_str(), "rb");
    std::FILE* output = std::fopen(from.filename().c_str(), "wb");
    bool copied = false;
    if (input != nullptr && output != nullptr) {
        ByteReader reader(input);
        copied = copy_sample_data(reader, output, reader.size()).written;
    }
    if (input != nullptr) std::fclose(input);
    return output != nullptr && std::fclose(output) == 0 && copied;
}

#ifdef TUNEKIT_HAVE_LIBXMP
bool xmp_load(const std::filesystem::path& file) {
    xmp_context context = xmp_create_context();
    const bool loaded = xmp_load_module(context, file.c_str()) == 0;
    if (loaded) xmp_release_module(context);
    xmp_free_context(context);
    return loaded;
}
#endif

struct CpuTime {
    double user = 0;
    double system = 0;
};

CpuTime cpu_time() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

struct Job {
    const char* name;
    bool (*run)(const std::filesystem::path&);
};

constexpr Job JOBS[] = {
    {"convert", convert},
    {"copy", copy_file},
#ifdef TUNEKIT_HAVE_LIBXMP
    {"xmp", xmp_load},
#endif
};
constexpr std::size_t JOB_COUNT = std::size(JOBS);

void BM_Conversion(benchmark::State& state, const Files& files) {
    register_loaders_once();
    std::array<double, JOB_COUNT> cpu{};
    std::array<double, JOB_COUNT> system{};
    std::array<int, JOB_COUNT> failures{};
    {
        Workplace workplace;
        for (auto _ : state) {
            for (std::size_t j = 0; j < JOB_COUNT; ++j) {
                const CpuTime before = cpu_time();
                for (const auto& file : files) {
                    if (!JOBS[j].run(file)) ++failures[j];
                }
                const CpuTime after = cpu_time();
                const double spent = after.user - before.user + after.system - before.system;
                cpu[j] += spent;
                system[j] += after.system - before.system;
                if (j == 0) state.SetIterationTime(spent);
                workplace.clear();
            }
        }
    }
    uint64_t bytes = 0;
    for (const auto& file : files) bytes += std::filesystem::file_size(file);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["files"] = static_cast<double>(files.size());
    const auto rounds = static_cast<double>(state.iterations());
    for (std::size_t j = 0; j < JOB_COUNT; ++j) {
        state.counters[std::string(JOBS[j].name) + "_ms"] = cpu[j] / rounds * 1000;
        state.counters[std::string(JOBS[j].name) + "_sys_ms"] = system[j] / rounds * 1000;
        if (j > 0) state.counters[std::string("x_") + JOBS[j].name] = cpu[0] / cpu[j];
        if (failures[j] > 0) state.counters[std::string(JOBS[j].name) + "_failed"] = failures[j];
    }
}

// One benchmark for the whole set and one per format in it.
const bool registered = [] {
    static std::map<std::string, Files> sets;
    for (const auto& file : benchmark_files()) {
        if (!converter_loads(file)) continue;
        sets["all"].push_back(file);
        sets[format_of(file)].push_back(file);
    }
    for (const auto& [name, files] : sets) {
        benchmark::RegisterBenchmark(("BM_Conversion/" + name).c_str(), BM_Conversion, files)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
