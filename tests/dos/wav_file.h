// The recordings the DOS comparisons read: 16-bit stereo PCM WAV files, as DOSBox's capture
// and the virtual PC's WAV sink write them, as samples of -1..1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Recording {
    uint32_t rate = 0;
    std::vector<float> left;
    std::vector<float> right;
};

// The recording, or nothing with `error` saying why.
[[nodiscard]] std::optional<Recording> read_wav(const char* path, std::string& error);

// The two recordings a comparer is given as "<reference.wav> <other.wav> [--no-pan]".
struct ComparedRecordings {
    Recording reference;
    Recording other;
    bool judge_pan;  // false with --no-pan
};

// Nothing after the usage or the reading problem is printed, prefixed with `program`.
[[nodiscard]] std::optional<ComparedRecordings> read_compared(int argc, char** argv,
                                                              const char* program);
