// Builds MultiTracker files from a short description, so each test states the bytes it
// depends on. Counts default to what the description holds; set one to make a file lie.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct MtmSampleLayout {
    std::string name;
    uint32_t length = 0;  // bytes
    uint32_t loop_start = 0;
    uint32_t loop_end = 0;
    uint8_t finetune = 0;  // 0..15
    uint8_t volume = 64;
    uint8_t attributes = 0;  // bit 0: 16-bit data
};

// One stored track: 64 rows of 3 bytes.
using MtmTrack = std::array<uint8_t, 192>;

// Packs a row: note 0..63 (0 = none), instrument 0..63 (0 = none), effect 0..15.
void mtm_set_row(MtmTrack& track, int row, uint8_t note, uint8_t instrument, uint8_t effect,
                 uint8_t argument);

struct MtmLayout {
    std::string title;
    uint8_t last_position = 0;
    uint8_t channel_count = 4;
    std::array<uint8_t, 32> panning{};
    std::vector<MtmSampleLayout> samples;
    std::vector<uint8_t> orders;                  // up to 128; the rest is 0
    std::vector<MtmTrack> tracks;                 // stored tracks 1, 2, ...
    std::vector<std::vector<uint16_t>> patterns;  // track number per channel; up to 32, rest 0
    std::string comment;
    std::vector<uint8_t> sample_data;  // behind the comment
    std::optional<uint16_t> stored_tracks;
    std::optional<uint8_t> last_pattern;
    std::optional<uint8_t> sample_count;
};

[[nodiscard]] std::vector<uint8_t> write_mtm(const MtmLayout& song);
