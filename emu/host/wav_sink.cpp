/*
 * Turns signed 16-bit stereo frames into little-endian bytes and appends them to a WAV file whose
 * header is refreshed as the sound grows. A non-null file_ marks the sink as open. A failed write
 * or header update ends in failed(), which closes the file and clears file_, so code that goes on
 * using the file after write_header() must test it again.
 */
#include "emu/host/wav_sink.h"

#include <algorithm>
#include <vector>

#include "emu/host/wav_header.h"

namespace emu {

namespace {

void put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

WavSink::WavSink(const std::string& path, uint32_t rate)
    : path_(path), file_(std::fopen(path.c_str(), "wb")), rate_(rate) {
    if (file_ != nullptr) write_header();
}

void WavSink::failed() {
    // The message is built before fclose, which can change errno.
    error_ = wav_write_error(path_);
    std::fclose(file_);
    file_ = nullptr;
}

WavSink::~WavSink() {
    close();
}

void WavSink::write_header() {
    if (!wav_header_write(file_, WavFormat{rate_, 2, 16}, static_cast<uint32_t>(data_bytes_)))
        failed();
}

void WavSink::write(const int16_t* frames, size_t count) {
    if (file_ == nullptr) return;
    // One stereo frame is 4 bytes. Once the size limit is reached this comes to 0, and later calls
    // add no sound.
    size_t bytes = std::min<uint64_t>(count * 4, WAV_MAX_DATA_BYTES - data_bytes_);
    std::vector<uint8_t> little(bytes);
    for (size_t i = 0; i < bytes / 2; ++i) {
        put16(&little[i * 2], static_cast<uint16_t>(frames[i]));
        heard_ = heard_ || frames[i] != 0;
    }
    if (std::fwrite(little.data(), 1, little.size(), file_) != little.size()) {
        failed();
        return;
    }
    data_bytes_ += bytes;
    since_header_ += bytes / 4;
    if (since_header_ >= rate_) {
        since_header_ = 0;
        write_header();
    }
}

void WavSink::close() {
    taking_ = false;
    if (file_ == nullptr) return;
    if (!heard_) {
        std::fclose(file_);
        file_ = nullptr;
        std::remove(path_.c_str());
        return;
    }
    write_header();
    // write_header() may just have failed and closed the file, and a second fclose would be
    // undefined behaviour.
    if (file_ == nullptr) return;
    if (std::fclose(file_) != 0) error_ = wav_write_error(path_);
    file_ = nullptr;
}

std::string WavSink::hand_over_file() {
    if (file_ == nullptr) return {};
    taking_ = false;
    std::fclose(file_);
    file_ = nullptr;
    return path_;
}

}  // namespace emu
