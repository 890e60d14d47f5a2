// Builds MED files (MMD0 and MMD1) from a short description, so each test states the bytes
// it depends on. Counts default to what the description holds; set one to make a file lie.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Cell bytes: note 0..63 (MMD0) or 0..127 (MMD1), instrument 0..63, command 0..15.
[[nodiscard]] std::vector<uint8_t> mmd0_cell(uint8_t note, uint8_t instrument, uint8_t command,
                                             uint8_t argument);
[[nodiscard]] std::vector<uint8_t> mmd1_cell(uint8_t note, uint8_t instrument, uint8_t command,
                                             uint8_t argument);

struct MedBlock {
    uint16_t tracks = 4;
    uint16_t line = 63;          // the block has line + 1 rows
    std::vector<uint8_t> cells;  // row by row; missing cells are written as zeros
};

// Puts one cell's bytes at row and track of a block of the given cell size (3 or 4).
void med_set_cell(MedBlock& block, int row, int track, const std::vector<uint8_t>& cell);

struct MedSample {
    uint16_t loop_start_words = 0;
    uint16_t loop_length_words = 0;
    std::vector<uint8_t> data;
    std::optional<uint32_t> stored_length;  // bytes; default: the data's size
};

struct MedSong {
    bool mmd1 = false;
    std::vector<MedSample> samples;  // at most 63 have loop entries
    std::optional<uint8_t> sample_count;
    std::vector<MedBlock> blocks;
    std::optional<uint16_t> block_count;
    std::vector<uint8_t> play_sequence;  // up to 256
    std::optional<uint16_t> song_length;
    uint16_t tempo = 33;
};

[[nodiscard]] std::vector<uint8_t> write_med(const MedSong& song);
