// Builds RIFF WAVE files for tests, fuzz seeds and the effect generator, so a case states
// the chunks and fields it depends on. Free of any test framework.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct WavChunk {
    std::string id;  // four characters
    std::vector<uint8_t> data;
};

struct WavFile {
    uint16_t format_tag = 1;  // 1: PCM
    uint16_t channels = 1;
    uint32_t rate = 11025;
    uint16_t bits = 8;
    // Bytes after the 16 standard fields of the format chunk (its size grows by as many).
    std::vector<uint8_t> format_extra;
    // None: channels * bits / 8, as a well-formed file has it.
    std::optional<uint16_t> block_align;
    std::vector<WavChunk> chunks_before_data;
    std::vector<uint8_t> data;
    // None: the size of `data`; a larger value makes a file that ends inside its data.
    std::optional<uint32_t> stated_data_bytes;
    std::vector<WavChunk> chunks_after_data;
};

[[nodiscard]] std::vector<uint8_t> write_wav(const WavFile& file);

// Sample data: 8-bit unsigned bytes, or 16-bit signed little-endian words.
[[nodiscard]] std::vector<uint8_t> wav_bytes8(const std::vector<int>& unsigned_values);
[[nodiscard]] std::vector<uint8_t> wav_bytes16(const std::vector<int>& signed_values);
