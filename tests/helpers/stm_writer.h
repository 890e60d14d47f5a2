// Builds Scream Tracker 2 files from a short description, so each test states the bytes it
// depends on. The pattern count defaults to the patterns given; set it to make a file lie.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct StmSampleLayout {
    std::string name;
    uint16_t length = 0;  // bytes
    uint16_t loop_start = 0;
    uint16_t loop_end = 0xFFFF;  // 0 and 0xFFFF: no loop
    uint8_t volume = 64;
    uint16_t c2spd = 8363;
    std::vector<uint8_t> data;  // stored on the next 16-byte boundary; none when empty
};

// One pattern: 64 rows by 4 channels of 4-byte cells, all empty (0xFF, 0x01, 0x80, 0x00)
// at first.
struct StmPattern {
    StmPattern();
    void set(int row, int channel, std::array<uint8_t, 4> cell);
    // Packs instrument 0..31, volume 0..127 and command 0..15 around a note byte.
    void set_cell(int row, int channel, uint8_t note, uint8_t instrument, uint8_t volume,
                  uint8_t command = 0, uint8_t info = 0);

    std::array<uint8_t, 1024> cells{};
};

struct StmLayout {
    std::string title;
    std::string tracker = "!Scream!";
    uint8_t file_type = 2;  // 2 = module
    uint8_t major_version = 2;
    uint8_t minor_version = 21;
    uint8_t tempo = 0x60;
    std::vector<StmSampleLayout> samples;  // up to 31; the rest are empty
    std::vector<uint8_t> orders;           // up to 128; the rest is 99
    std::vector<StmPattern> patterns;
    std::optional<uint8_t> pattern_count;
};

[[nodiscard]] std::vector<uint8_t> write_stm(const StmLayout& song);
