// Builds Scream Tracker 3 files from a short description, so each test states the bytes it
// depends on. Counts default to what the description holds; set one to make a file lie.
// Free of any test framework.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One entry of a packed row; the fields given decide the flag bits.
struct S3mEntry {
    uint8_t row = 0;
    uint8_t channel = 0;  // file channel 0..31
    std::optional<std::array<uint8_t, 2>> note_instrument{};
    std::optional<uint8_t> volume{};
    std::optional<std::array<uint8_t, 2>> command_info{};  // command 1..24 for A..X
};

struct S3mPattern {
    std::vector<S3mEntry> entries{};  // written row by row, in the given order within a row
    uint8_t row_ends = 64;            // rows written; a tracker may write fewer
    // Whether the stored packed length counts its own two bytes (trackers differ).
    bool length_counts_itself = false;
    // The packed rows as given instead of the entries.
    std::optional<std::vector<uint8_t>> packed{};
    std::optional<uint16_t> stored_length{};
    bool absent = false;  // written as parapointer 0
};

struct S3mInstrument {
    std::string name{};   // 28 bytes
    uint32_t length = 0;  // frames
    uint32_t loop_start = 0;
    uint32_t loop_end = 0;
    uint8_t volume = 64;
    uint8_t flags = 0;  // bit 0 looped, bit 2 16-bit
    uint32_t c2spd = 8363;
    std::string signature = "SCRS";
    // Written behind the patterns on a paragraph boundary, padded with zeros to the length.
    std::vector<uint8_t> data{};
    std::optional<uint32_t> data_paragraph{};  // where the header says the data lies
    bool absent = false;                       // written as parapointer 0
};

struct S3mSong {
    std::string title{};  // 28 bytes
    std::vector<uint8_t> orders{};
    // Channels 0..3 left, right, left, right; the rest unused.
    std::array<uint8_t, 32> channel_settings = {
        0,   8,   1,   9,   255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    uint16_t sample_format = 2;  // 1 signed, 2 unsigned
    uint8_t speed = 6;
    uint8_t tempo = 125;
    std::optional<std::array<uint8_t, 32>> panning{};  // written as a table when set
    std::vector<S3mInstrument> instruments{};
    std::vector<S3mPattern> patterns{};
    std::optional<uint16_t> order_count{};
    std::optional<uint16_t> instrument_count{};
    std::optional<uint16_t> pattern_count{};
};

// The packed rows of one pattern, without the length word.
[[nodiscard]] std::vector<uint8_t> s3m_packed_rows(const S3mPattern& pattern);

// Header, orders, parapointers, panning, then instruments, patterns and sample data, each
// on a paragraph boundary.
[[nodiscard]] std::vector<uint8_t> write_s3m(const S3mSong& song);
