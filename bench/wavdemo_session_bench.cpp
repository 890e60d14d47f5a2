// The scripted wavdemo session of scripts/demo, in deterministic time with the sound going
// into a WAV file, once on a Sound Blaster 16 and once on a Gravis Ultrasound in each round.
// Each run is a child process whose CPU time (user and system) is taken from its exit
// status, so the pair shares whatever else the machine is doing; x_gus is the Sound
// Blaster's time as a multiple of the Ultrasound's. TUNEKIT_BENCH_WAVDEMO names another
// wavdemo program to run instead of this build's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* KEYS = "500:1,1500:2,2500:3,3500:4,4500:Q,5000:q";

// The process's environment without the variables that choose or describe the cards.
std::vector<std::string> session_environment(const std::string& cards) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("TUNEKIT_", 0) == 0 || variable.rfind("BLASTER=", 0) == 0 ||
            variable.rfind("ULTRASND=", 0) == 0)
            continue;
        variables.push_back(variable);
    }
    for (const std::string& setting :
         {"TUNEKIT_CARDS=" + cards, std::string("TUNEKIT_TIME=deterministic"),
          std::string("TUNEKIT_AUDIO=wav"), "TUNEKIT_WAV=" + cards + ".wav",
          std::string("TUNEKIT_KEYS=") + KEYS})
        variables.push_back(setting);
    return variables;
}

// The child's CPU seconds, or a negative number when it could not run or failed.
double run_session(const std::string& cards) {
    std::vector<std::string> variables = session_environment(cards);
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    const char* chosen = std::getenv("TUNEKIT_BENCH_WAVDEMO");  // another build's, to compare
    std::string program = chosen != nullptr ? chosen : WAVDEMO_PROGRAM;
    char* arguments[] = {program.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started =
        posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_WavdemoSession(benchmark::State& state) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::string folder =
        (std::filesystem::temp_directory_path() / "tunekit-session-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (const char* effect : {"b1.wav", "b2.wav"})
        std::filesystem::copy_file(std::filesystem::path(TUNEKIT_EFFECTS_DIR) / effect,
                                   std::filesystem::path(folder) / effect);
    std::filesystem::current_path(folder);
    double sound_blaster = 0;
    double ultrasound = 0;
    for (auto _ : state) {
        const double sb = run_session("sb16");
        const double gus = run_session("gus");
        if (sb < 0 || gus < 0) {
            state.SkipWithError("a session failed");
            break;
        }
        state.SetIterationTime(sb);
        sound_blaster += sb;
        ultrasound += gus;
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["sb16_ms"] = sound_blaster / rounds * 1000;
    state.counters["gus_ms"] = ultrasound / rounds * 1000;
    if (ultrasound > 0) state.counters["x_gus"] = sound_blaster / ultrasound;
}

BENCHMARK(BM_WavdemoSession)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
