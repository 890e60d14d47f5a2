// Builds Protracker and 15-instrument MOD files for tests and for the demo generator, so a
// case states the cells, samples and orders it depends on. Free of any test framework.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ModCell {
    uint16_t period = 0;     // 0 = no note; 12 bits
    uint8_t instrument = 0;  // 1..31, 0 = none
    uint8_t effect = 0;      // 0..15
    uint8_t data = 0;
};

// 64 rows of one cell per channel.
class ModPattern {
  public:
    explicit ModPattern(uint8_t channels) : channels_(channels), cells_(64u * channels) {}
    ModCell& at(uint32_t row, uint32_t channel) { return cells_[row * channels_ + channel]; }
    [[nodiscard]] const std::vector<ModCell>& cells() const { return cells_; }

  private:
    uint8_t channels_;
    std::vector<ModCell> cells_;
};

struct ModSample {
    std::string name;
    uint16_t length_words = 0;
    uint8_t finetune = 0;  // low 4 bits
    uint8_t volume = 64;
    uint16_t repeat_start = 0;   // words (bytes in the 15-instrument layout)
    uint16_t repeat_length = 1;  // words
    // Written after the patterns as given, so a case can cut a sample short.
    std::vector<uint8_t> data;
};

struct ModSong {
    std::string name;
    std::string signature = "M.K.";  // 4 bytes; unused by the 15-instrument layout
    uint8_t channels = 4;
    uint8_t song_length = 1;
    uint8_t restart = 127;  // the byte after the song length
    std::array<uint8_t, 128> orders{};
    std::vector<ModPattern> patterns;  // written in this order, whatever the orders say
    std::vector<ModSample> samples;    // up to 31 (15); missing ones get empty headers
};

// The Protracker period of a note numbered as the loaders number them: 36 (period 856) to
// 71 (period 113); 0 outside that range.
[[nodiscard]] uint16_t protracker_period(uint8_t note);

// The 1084-byte header, the patterns and the sample data.
[[nodiscard]] std::vector<uint8_t> write_mod(const ModSong& song);
// The 600-byte header without a signature, the 4-channel patterns and the sample data.
[[nodiscard]] std::vector<uint8_t> write_mod15(const ModSong& song);
