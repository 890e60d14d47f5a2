// Builds Composer 669 files from a short description, so each test states the bytes it
// depends on. Counts default to what the description holds; set one to make a file lie.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct S669SampleLayout {
    std::string name;
    uint32_t length = 0;
    uint32_t loop_start = 0;
    uint32_t loop_end = 0xFFFFF;  // the format's "no loop"
};

// One pattern: 64 rows by 8 channels of 3-byte cells, all empty (0xFF, 0x00, 0xFF) at first.
struct S669Pattern {
    S669Pattern();
    // The three stored bytes of one cell.
    void set(int row, int channel, uint8_t byte0, uint8_t byte1, uint8_t byte2 = 0xFF);
    // A note 0..61 with instrument 0..63 and volume 0..15.
    void set_note(int row, int channel, uint8_t note, uint8_t instrument, uint8_t volume);

    std::array<uint8_t, 1536> cells{};
    uint8_t tempo = 4;
    uint8_t break_row = 63;  // last row played
};

struct S669Layout {
    std::string signature = "if";
    std::string message;
    std::vector<S669SampleLayout> samples;
    std::vector<uint8_t> orders;  // up to 128; the rest is 255
    std::vector<S669Pattern> patterns;
    std::vector<uint8_t> sample_data;  // behind the patterns
    std::optional<uint8_t> sample_count;
    std::optional<uint8_t> pattern_count;
};

[[nodiscard]] std::vector<uint8_t> write_s669(const S669Layout& song);
