// The Sound Blaster's own recording: every frame the DAC played, in the card's rate and
// format (8-bit unsigned or 16-bit signed, mono or stereo), so the file holds exactly what
// the card played. When a later transfer plays another format, the recording goes on in a
// second file beside the first ("name-2.wav", then "-3" ...). The header is brought up to
// date every second of sound, so a run that is killed still leaves playable files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "emu/chips/sound_blaster_stream.h"

namespace emu {

class SbWavRecorder : public SbStreamListener {
  public:
    explicit SbWavRecorder(std::string path) : path_(std::move(path)) {}
    SbWavRecorder(const SbWavRecorder&) = delete;
    SbWavRecorder& operator=(const SbWavRecorder&) = delete;
    ~SbWavRecorder() override { close(); }

    void stream_started(const SbFormat& format, VirtualTime first_frame) override;
    void stream_frames(const uint8_t* data, size_t count) override;
    void stream_stopped() override {}

    // Completes the header and closes the file; later frames start a new one.
    void close();
    // The files written so far, in order.
    [[nodiscard]] const std::vector<std::string>& files() const { return files_; }
    // False when a file could not be created or written (the frames for it are then lost).
    [[nodiscard]] bool ok() const { return error_.empty(); }
    // Why, or nothing.
    [[nodiscard]] const std::string& error() const { return error_; }

  private:
    [[nodiscard]] std::string next_path() const;
    void open(const SbFormat& format);
    void write_header();
    void failed(const std::string& path);

    std::string path_;
    std::vector<std::string> files_;
    std::FILE* file_ = nullptr;
    SbFormat format_;
    uint32_t rate_ = 0;
    uint64_t data_bytes_ = 0;
    uint64_t since_header_ = 0;  // frames
    std::string error_;          // the first failure only
};

}  // namespace emu
