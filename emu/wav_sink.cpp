/*
 * Writes signed 16-bit stereo frames as little-endian PCM and keeps the WAV header in step with
 * data_bytes_. The constructor writes a header for no sound, write() appends and refreshes it
 * about once per second of sound, and close() writes the final sizes. A null file_ marks the sink
 * as closed and turns write() and close() into no-ops, so the destructor can call close() whatever
 * came before.
 */
#include "emu/wav_sink.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace emu {

namespace {

constexpr uint32_t HEADER_BYTES = 44;
constexpr uint64_t MAX_DATA_BYTES = std::numeric_limits<uint32_t>::max() - HEADER_BYTES;

void put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
    put16(at, static_cast<uint16_t>(value));
    put16(at + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace

WavSink::WavSink(const std::string& path, uint32_t rate)
    : path_(path), file_(std::fopen(path.c_str(), "wb")), rate_(rate) {
    if (file_ != nullptr) write_header();
}

WavSink::~WavSink() {
    close();
}

void WavSink::write_header() {
    std::array<uint8_t, HEADER_BYTES> header{};
    auto data = static_cast<uint32_t>(data_bytes_);
    std::copy_n("RIFF", 4, header.begin());
    // The RIFF size does not count its first 8 bytes, so a file without sound has 36 here.
    put32(&header[4], data + HEADER_BYTES - 8);
    std::copy_n("WAVEfmt ", 8, header.begin() + 8);
    put32(&header[16], 16);
    put16(&header[20], 1);  // PCM
    put16(&header[22], 2);
    put32(&header[24], rate_);
    put32(&header[28], rate_ * 4);
    put16(&header[32], 4);
    put16(&header[34], 16);
    std::copy_n("data", 4, header.begin() + 36);
    put32(&header[40], data);
    long end = std::ftell(file_);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), file_);
    // On the first call end is 0 and the position stays at 44, where the sound begins. Later it
    // must go back to the end, or the next frames would overwrite earlier ones.
    if (end > static_cast<long>(HEADER_BYTES)) std::fseek(file_, end, SEEK_SET);
    std::fflush(file_);
}

void WavSink::write(const int16_t* frames, size_t count) {
    if (file_ == nullptr) return;
    // data_bytes_ never passes the limit, so the subtraction cannot wrap.
    size_t bytes = std::min<uint64_t>(count * 4, MAX_DATA_BYTES - data_bytes_);
    std::vector<uint8_t> little(bytes);
    for (size_t i = 0; i < bytes / 2; ++i) put16(&little[i * 2], static_cast<uint16_t>(frames[i]));
    std::fwrite(little.data(), 1, little.size(), file_);
    data_bytes_ += bytes;
    since_header_ += bytes / 4;
    if (since_header_ >= rate_) {
        since_header_ = 0;
        write_header();
    }
}

void WavSink::close() {
    if (file_ == nullptr) return;
    write_header();
    std::fclose(file_);
    file_ = nullptr;
}

std::string WavSink::hand_over_file() {
    if (file_ == nullptr) return {};
    // The header is left as last refreshed, without the final update that close() makes.
    std::fclose(file_);
    file_ = nullptr;
    return path_;
}

}  // namespace emu
