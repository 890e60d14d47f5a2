// Builds Farandole files from a short description, so each test states the bytes it
// depends on. Lengths and the sample map default to what the description holds; set one
// to make a file lie.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FarCell {
    uint8_t note = 0;  // 0 = none
    uint8_t instrument = 0;
    uint8_t volume = 0;  // low nibble 0..15
    uint8_t effect = 0;  // high nibble effect, low nibble argument
};

inline constexpr int FAR_CHANNELS = 16;

struct FarPattern {
    uint8_t break_byte = 62;  // the pattern has break_byte + 2 rows
    uint8_t tempo = 0;
    std::vector<FarCell> cells;             // row by row, 16 per row, as many as given
    std::optional<uint16_t> stored_length;  // default: 2 + 4 bytes per cell
};

// Sets one cell, adding empty rows up to it.
void far_set_cell(FarPattern& pattern, int row, int channel, const FarCell& cell);

struct FarSample {
    uint8_t number = 0;  // 0..63: its bit in the sample map
    std::string name;
    std::vector<uint8_t> data;
    std::optional<uint32_t> stored_length;  // bytes; default: the data's size
    uint8_t finetune = 0;
    uint8_t volume = 15;
    uint32_t loop_start = 0;  // bytes
    uint32_t loop_end = 0;
    uint8_t type = 0;  // bit 0: 16-bit
    uint8_t loop_mode = 0;
};

struct FarSong {
    std::string song_name;
    uint8_t speed = 4;
    std::array<uint8_t, 16> panning{};
    std::string song_text;
    std::vector<uint8_t> orders;  // the rest of the 256 is 255
    uint8_t song_length = 0;
    // Indexed by pattern number; an empty entry is an absent pattern (length 0).
    std::vector<std::optional<FarPattern>> patterns;
    std::optional<uint16_t> header_length;             // default: where the pattern data starts
    std::vector<FarSample> samples;                    // written in the order given
    std::optional<std::array<uint8_t, 8>> sample_map;  // default: the samples' numbers
};

[[nodiscard]] std::vector<uint8_t> write_far(const FarSong& song);
