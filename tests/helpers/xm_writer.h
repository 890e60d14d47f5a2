// Builds Fast Tracker 2 XM files from a short description, so each test states the bytes it
// depends on. Every stored size defaults to the standard one and can be set to what other
// trackers write; counts default to what the description holds. Free of any test framework.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct XmCellLayout {
    uint8_t note = 0;  // 1..96, 97 key off, 0 none
    uint8_t instrument = 0;
    uint8_t volume = 0;  // volume column
    uint8_t effect = 0;
    uint8_t parameter = 0;
};

struct XmEntry {
    uint16_t row = 0;
    uint8_t channel = 0;
    XmCellLayout cell{};
};

struct XmPattern {
    uint16_t rows = 64;
    std::vector<XmEntry> entries{};                // every other cell is empty
    bool no_data = false;                          // stored with packed size 0
    uint32_t header_length = 9;                    // the header is cut or padded to this
    std::optional<std::vector<uint8_t>> packed{};  // the cells as given instead of the entries
    std::optional<uint16_t> packed_size{};
};

struct XmSample {
    std::string name{};   // 22 bytes
    uint32_t length = 0;  // bytes
    uint32_t loop_start = 0;
    uint32_t loop_length = 0;
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t type = 0;  // bits 0..1 loop kind, bit 4 16-bit
    uint8_t panning = 128;
    int8_t relative_note = 0;
    std::vector<uint8_t> data{};  // padded with zeros to the length
};

struct XmEnvelope {
    std::vector<std::pair<uint16_t, uint16_t>> points{};  // tick, value 0..64; up to 12 stored
    std::optional<uint8_t> point_count{};
    uint8_t sustain = 0;
    uint8_t loop_start = 0;
    uint8_t loop_end = 0;
    uint8_t type = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
};

struct XmInstrument {
    std::string name{};  // 22 bytes
    std::vector<XmSample> samples{};
    std::array<uint8_t, 96> note_to_sample{};
    XmEnvelope volume{};
    XmEnvelope panning{};
    uint16_t fadeout = 0;
    // 263 with samples and 33 without when not set; the header is cut or padded to it.
    std::optional<uint32_t> header_size{};
    uint32_t sample_header_size = 40;  // each sample header is cut or padded to it
    std::optional<uint16_t> sample_count{};
};

struct XmSong {
    std::string name{};  // 20 bytes
    std::string tracker = "FastTracker v2.00";
    uint32_t header_size = 276;     // counted from offset 60; the header is cut or padded to it
    std::vector<uint8_t> orders{};  // up to 256 stored
    std::optional<uint16_t> song_length{};
    uint16_t channels = 4;
    uint16_t flags = 1;  // bit 0 linear frequencies
    uint16_t speed = 6;
    uint16_t tempo = 125;
    std::vector<XmPattern> patterns{};
    std::vector<XmInstrument> instruments{};
    std::optional<uint16_t> pattern_count{};
    std::optional<uint16_t> instrument_count{};
};

// One pattern's cells as the format packs them, row by row and channel by channel.
[[nodiscard]] std::vector<uint8_t> xm_packed_cells(const XmPattern& pattern, uint16_t channels);

[[nodiscard]] std::vector<uint8_t> write_xm(const XmSong& song);
