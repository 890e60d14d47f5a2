// Builds Ultra Tracker files from a short description, so each test states the bytes it
// depends on. Counts default to what the description holds; set one to make a file lie.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One 5-byte event: note and instrument (0 = none), effect 1 in the high nibble of
// `effects` with `argument1`, effect 2 in the low nibble with `argument2`.
struct UltEvent {
    uint8_t note = 0;
    uint8_t instrument = 0;
    uint8_t effects = 0;
    uint8_t argument2 = 0;
    uint8_t argument1 = 0;
};

// Event stream pieces: one event for one row, or the repeat mark 252 with a count.
[[nodiscard]] std::vector<uint8_t> ult_event(const UltEvent& event);
[[nodiscard]] std::vector<uint8_t> ult_repeat(uint8_t count, const UltEvent& event);
// 64 empty rows as one repeated event.
[[nodiscard]] std::vector<uint8_t> ult_empty_track();

struct UltSample {
    std::string name;
    uint32_t loop_start = 0;
    uint32_t loop_end = 0;
    uint32_t data_start = 0;  // the loader takes end - start as the length
    uint32_t data_end = 0;
    uint8_t volume = 255;  // 0..255
    uint8_t flags = 0;     // bit 2: 16-bit, bit 3: looped
    uint16_t rate = 8363;  // version "4" only
};

struct UltSong {
    char version = '4';
    std::string title;
    std::vector<std::string> comment_lines;  // 32 bytes each
    std::vector<UltSample> samples;
    std::vector<uint8_t> orders;               // the rest of the 256 order bytes is 255
    int channels = 1;                          // stored as channels - 1 in one byte (0 stores 255)
    int patterns = 1;                          // stored as patterns - 1 in one byte
    std::vector<uint8_t> panning;              // versions "3" and "4": one byte per channel
    std::vector<std::vector<uint8_t>> tracks;  // event streams in file order, channel-major
    std::vector<uint8_t> sample_data;          // behind the tracks
    std::optional<uint8_t> sample_count;
};

[[nodiscard]] std::vector<uint8_t> write_ult(const UltSong& song);
