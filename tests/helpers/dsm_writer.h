// Builds DSIK DSM files from a list of blocks, with builders for the bodies of the three
// block types the format defines, so each test states the bytes it depends on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct DsmSong {
    std::string name;
    std::vector<uint8_t> orders;          // up to 128 stored; the rest is 255
    std::optional<uint16_t> order_count;  // default: the orders given
    uint16_t instrument_count = 0;
    uint16_t pattern_count = 0;
    uint16_t channel_count = 4;
    uint8_t speed = 6;
    uint8_t tempo = 125;
    std::array<uint8_t, 16> panning{};  // 0..127 left to right, 128 and above right
};

struct DsmInstrument {
    std::string file_name;
    std::string name;
    uint16_t flags = 2;  // bit 0: looped, bit 1: signed
    uint8_t volume = 64;
    uint32_t loop_start = 0;
    uint32_t loop_end = 0;
    uint16_t rate = 8363;
    std::vector<uint8_t> data;
    std::optional<uint32_t> stored_length;  // default: the data's size
};

// One packed entry: the fields that are given are stored, in the format's order.
struct DsmEntry {
    uint8_t channel = 0;  // 0..15
    std::optional<uint8_t> note;
    std::optional<uint8_t> instrument;
    std::optional<uint8_t> volume;
    std::optional<std::pair<uint8_t, uint8_t>> command;  // command, info
};
using DsmRow = std::vector<DsmEntry>;

struct DsmBlock {
    std::string id;  // four characters
    std::vector<uint8_t> body;
    std::optional<uint32_t> stored_length;  // default: the body's size
};

[[nodiscard]] std::vector<uint8_t> dsm_song_body(const DsmSong& song);
// The 64-byte instrument header followed by the sample data.
[[nodiscard]] std::vector<uint8_t> dsm_instrument_body(const DsmInstrument& instrument);
// A packed pattern of 64 rows; rows not given are empty.
[[nodiscard]] std::vector<uint8_t> dsm_pattern_body(const std::vector<DsmRow>& rows);

// "RIFF", the RIFF length, "DSMF", then the blocks back to back.
[[nodiscard]] std::vector<uint8_t> write_dsm(const std::vector<DsmBlock>& blocks);
