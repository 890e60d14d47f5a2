/*
 * Writes the frames it is handed to a WAV file, and begins a numbered further file when a stream
 * starts in another format. stream_started opens the file, stream_frames appends and rewrites the
 * header after each second's worth of frames, and close completes it. They share file_, which is
 * null before the first stream, after close and after a failure; frames that arrive then are
 * dropped.
 */
#include "emu/chips/sound_blaster_wav.h"

#include <algorithm>

#include "emu/host/wav_header.h"

namespace emu {

std::string SbWavRecorder::next_path() const {
    if (files_.empty()) return path_;
    // A dot counts as an extension only behind the last slash: for the second file "take.wav"
    // gives "take-2.wav", but "out.d/take" gives "out.d/take-2.wav".
    size_t dot = path_.rfind('.');
    size_t slash = path_.find_last_of('/');
    bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string stem = has_extension ? path_.substr(0, dot) : path_;
    std::string extension = has_extension ? path_.substr(dot) : ".wav";
    return stem + "-" + std::to_string(files_.size() + 1) + extension;
}

void SbWavRecorder::stream_started(const SbFormat& format, VirtualTime /*first_frame*/) {
    // A stop leaves the file open, so a restart in the same format goes on in it.
    if (file_ != nullptr && format == format_) return;
    close();
    open(format);
}

void SbWavRecorder::open(const SbFormat& format) {
    std::string path = next_path();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        failed(path);
        return;
    }
    files_.push_back(path);
    format_ = format;
    rate_ = format.rate();
    data_bytes_ = 0;
    since_header_ = 0;
    write_header();
}

void SbWavRecorder::failed(const std::string& path) {
    if (error_.empty()) error_ = wav_write_error(path);
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

void SbWavRecorder::write_header() {
    if (!wav_header_write(file_, WavFormat{rate_, format_.channels, format_.bits},
                          static_cast<uint32_t>(data_bytes_)))
        failed(files_.back());
}

void SbWavRecorder::stream_frames(const uint8_t* data, size_t count) {
    if (file_ == nullptr) return;
    size_t bytes =
        std::min<uint64_t>(count * format_.frame_bytes(), WAV_MAX_DATA_BYTES - data_bytes_);
    if (std::fwrite(data, 1, bytes, file_) != bytes) {
        failed(files_.back());
        return;
    }
    data_bytes_ += bytes;
    since_header_ += count;
    if (since_header_ >= rate_) {
        since_header_ = 0;
        write_header();
    }
}

void SbWavRecorder::close() {
    if (file_ == nullptr) return;
    // RIFF pads an odd chunk to even length; the pad byte stays out of data_bytes_.
    if (data_bytes_ & 1) std::fputc(0, file_);
    write_header();
    // A failed header write has already closed the file through failed(), and closing it twice is
    // undefined.
    if (file_ == nullptr) return;
    if (std::fclose(file_) != 0) error_ = wav_write_error(files_.back());
    file_ = nullptr;
}

}  // namespace emu
