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
