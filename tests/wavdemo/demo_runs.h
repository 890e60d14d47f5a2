// Runs the built wavdemo in a folder of its own on a virtual PC configured through the
// TUNEKIT_* variables (deterministic time, the sound written to "out.wav" there, the fault
// counters printed), with the effects the generator writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "helpers/test_files.h"
#include "programs/program_runner.h"

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

inline const std::string NO_FAULTS =
    "emu: DMA underrun: 0 bytes, FIFO starvation: 0 frames, dropped IRQs: 0, unprogrammed DMA: 0 "
    "bytes\n";

[[nodiscard]] inline std::filesystem::path wavdemo_program() {
    return built_program("wavdemo", "wavdemo");
}

class DemoFolder {
  public:
    // With the two effects "b1.wav" and "b2.wav", or without them.
    explicit DemoFolder(bool effects = true) {
        if (!effects) return;
        ProgramRun made = run_program(built_program("tools", "make_effects"),
                                      {dir_.path().string()}, dir_.path());
        ok_ = made.status == 0;
    }

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] const std::filesystem::path& path() const { return dir_.path(); }
    [[nodiscard]] std::filesystem::path wav() const { return dir_.path() / "out.wav"; }

    // Runs wavdemo with these cards and key script; `extra` is applied last.
    [[nodiscard]] ProgramRun run(const std::string& cards, const std::string& keys,
                                 const Environment& extra = {}) const {
        return run_program(wavdemo_program(), {}, dir_.path(), setup(cards, keys, extra));
    }

    // The same through `sh -c script`, the demo's path as $0: for runs that take arguments,
    // signals or a time limit. The script is to put its own limit ("timeout 60") on the demo.
    [[nodiscard]] ProgramRun run_script(const std::string& script, const std::string& cards,
                                        const std::string& keys,
                                        const Environment& extra = {}) const {
        return run_program("/bin/sh", {"-c", script, wavdemo_program().string()}, dir_.path(),
                           setup(cards, keys, extra));
    }

    // The same with standard input read from `input` (no key script): through a shell, and
    // under a time limit in case the end of the input were not taken as 'q'.
    [[nodiscard]] ProgramRun run_with_input(const std::string& cards,
                                            const std::filesystem::path& input) const {
        return run_program(
            "/bin/sh",
            {"-c", "exec timeout 60 \"$0\" < \"$1\"", wavdemo_program().string(), input.string()},
            dir_.path(), setup(cards, std::nullopt, {}));
    }

  private:
    static ProgramSetup setup(const std::string& cards, const std::optional<std::string>& keys,
                              const Environment& extra) {
        ProgramSetup setup;
        setup.environment = {{"TUNEKIT_CARDS", cards},      {"TUNEKIT_TIME", "deterministic"},
                             {"TUNEKIT_AUDIO", "wav"},      {"TUNEKIT_WAV", "out.wav"},
                             {"TUNEKIT_FAULTS", "1"},       {"TUNEKIT_KEYS", keys},
                             {"TUNEKIT_SB", std::nullopt},  {"TUNEKIT_GUS", std::nullopt},
                             {"TUNEKIT_EMS", std::nullopt}, {"TUNEKIT_RATE", std::nullopt},
                             {"BLASTER", std::nullopt},     {"ULTRASND", std::nullopt}};
        setup.environment.insert(setup.environment.end(), extra.begin(), extra.end());
        return setup;
    }

    TempDir dir_;
    bool ok_ = true;
};
