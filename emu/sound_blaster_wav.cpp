/*
 * Records a card's stream, byte for byte as it arrives, into one or more WAV files.
 * stream_started() keeps the open file while the format stays the same and otherwise closes it and
 * opens the next, because one header can describe only one format. stream_frames() appends and
 * refreshes the header about once per second of sound, and close() completes it. files_ lists what
 * was opened and also supplies the number in the next name.
 */
#include "emu/sound_blaster_wav.h"

#include <algorithm>
#include <array>
#include <limits>

namespace emu {

namespace {

constexpr uint32_t HEADER_BYTES = 44;
constexpr uint64_t MAX_DATA_BYTES = std::numeric_limits<uint32_t>::max() - HEADER_BYTES;

void put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

}  // namespace

// The first file takes path_ unchanged; later ones get a number before the extension, so after one
// file "out/a.wav" gives "out/a-2.wav". A dot counts only after the last slash: "dir.d/take" gives
// "dir.d/take-2.wav".
std::string SbWavRecorder::next_path() const {
    if (files_.empty()) return path_;
    size_t dot = path_.rfind('.');
    size_t slash = path_.find_last_of('/');
    bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string stem = has_extension ? path_.substr(0, dot) : path_;
    std::string extension = has_extension ? path_.substr(dot) : ".wav";
    return stem + "-" + std::to_string(files_.size() + 1) + extension;
}

void SbWavRecorder::stream_started(const SbFormat& format, VirtualTime /*first_frame*/) {
    if (file_ != nullptr && format == format_) return;
    close();
    open(format);
}

void SbWavRecorder::open(const SbFormat& format) {
    std::string path = next_path();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        ok_ = false;
        return;
    }
    // Added only once the file is open, so a failed open uses up no number.
    files_.push_back(path);
    format_ = format;
    rate_ = format.rate();
    data_bytes_ = 0;
    since_header_ = 0;
    write_header();
}

void SbWavRecorder::write_header() {
    std::array<uint8_t, HEADER_BYTES> header{};
    auto data = static_cast<uint32_t>(data_bytes_);
    auto frame_bytes = static_cast<uint32_t>(format_.frame_bytes());
    std::copy_n("RIFF", 4, header.begin());
    // The RIFF size leaves out its own first 8 bytes: 5 data bytes give 5 + 1 + 44 - 8 = 42, while
    // the data size field stays 5.
    put32(&header[4], data + (data & 1) + HEADER_BYTES - 8);  // RIFF pads odd chunks
    std::copy_n("WAVEfmt ", 8, header.begin() + 8);
    put32(&header[16], 16);
    put16(&header[20], 1);  // PCM
    put16(&header[22], format_.channels);
    put32(&header[24], rate_);
    put32(&header[28], rate_ * frame_bytes);
    put16(&header[32], frame_bytes);
    put16(&header[34], format_.bits);
    std::copy_n("data", 4, header.begin() + 36);
    put32(&header[40], data);
    long end = std::ftell(file_);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), file_);
    if (end > static_cast<long>(HEADER_BYTES)) std::fseek(file_, end, SEEK_SET);
    std::fflush(file_);
}

void SbWavRecorder::stream_frames(const uint8_t* data, size_t count) {
    if (file_ == nullptr) return;
    size_t bytes = std::min<uint64_t>(count * format_.frame_bytes(), MAX_DATA_BYTES - data_bytes_);
    std::fwrite(data, 1, bytes, file_);
    data_bytes_ += bytes;
    since_header_ += count;
    if (since_header_ >= rate_) {
        since_header_ = 0;
        write_header();
    }
}

void SbWavRecorder::close() {
    if (file_ == nullptr) return;
    // The pad byte is not added to data_bytes_, since the chunk's own size must leave it out.
    if (data_bytes_ & 1) std::fputc(0, file_);
    write_header();
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace emu
