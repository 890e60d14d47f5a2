/*
 * Loads whole WAV files into memory, splits their 16-bit stereo PCM into left and right float
 * samples, and reads the two files named on a comparer's command line. read_compared checks the
 * arguments, calls read_wav for each path and prints the error text it left. read_wav walks the
 * RIFF chunks and judges the format only after the walk, so "fmt " and "data" may come in either
 * order.
 */
#include "wav_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace {

uint32_t little32(const uint8_t* p) {
    // p[3] promotes to int, where a byte of 0x80 or more shifted by 24 would reach the sign bit;
    // hence the cast.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t little16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

std::optional<Recording> read_wav(const char* path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = std::string(path) + ": not a RIFF WAVE file";
        return std::nullopt;
    }
    Recording recording;
    bool format_ok = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = little32(&bytes[at + 4]);
        const uint8_t* body = &bytes[at + 8];
        // Cut to the bytes left, so a truncated file still yields its whole frames.
        size_t available = std::min<size_t>(size, bytes.size() - at - 8);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && available >= 16) {
            format_ok = little16(body) == 1 && little16(body + 2) == 2 && little16(body + 14) == 16;
            recording.rate = little32(body + 4);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            for (size_t i = 0; i + 4 <= available; i += 4) {
                recording.left.push_back(static_cast<int16_t>(little16(body + i)) / 32768.0f);
                recording.right.push_back(static_cast<int16_t>(little16(body + i + 2)) / 32768.0f);
            }
        }
        // Chunks are padded to an even length: a size of 5 moves on by 14.
        at += 8 + size + (size & 1);
    }
    if (!format_ok || recording.rate == 0) {
        error = std::string(path) + ": not 16-bit stereo PCM";
        return std::nullopt;
    }
    return recording;
}

std::optional<ComparedRecordings> read_compared(int argc, char** argv, const char* program) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--no-pan") != 0)) {
        std::fprintf(stderr, "usage: %s <reference.wav> <other.wav> [--no-pan]\n", program);
        return std::nullopt;
    }
    std::string error;
    auto reference = read_wav(argv[1], error);
    // Read only if the first succeeded, so `error` keeps the first problem.
    auto other = reference ? read_wav(argv[2], error) : std::nullopt;
    if (!other) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return std::nullopt;
    }
    return ComparedRecordings{std::move(*reference), std::move(*other), argc == 3};
}
