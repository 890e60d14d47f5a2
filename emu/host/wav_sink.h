// A 16-bit stereo PCM WAV file. Written by this small writer of our own rather than through
// libsndfile: the format needed is one fixed header and raw frames, and a library would add
// a dependency for nothing. The header's sizes are brought up to date every second of
// sound, so a run that is killed still leaves a playable file. A run that never made a
// sound (one that failed before it played) leaves no file; a write that fails is kept as
// the sink's error and ends the writing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "emu/host/audio.h"

namespace emu {

class WavSink : public AudioSink {
  public:
    // Check ok() afterwards: false when the file cannot be created (error() says why when
    // it was created but not written).
    WavSink(const std::string& path, uint32_t rate);
    WavSink(const WavSink&) = delete;
    WavSink& operator=(const WavSink&) = delete;
    ~WavSink() override;

    [[nodiscard]] bool ok() const { return file_ != nullptr; }
    void write(const int16_t* frames, size_t count) override;
    // Completes the header and closes the file; later writes are ignored.
    void close() override;
    // Closes the file unwritten for a card that records its own stream into it.
    [[nodiscard]] std::string hand_over_file() override;
    [[nodiscard]] std::string error() const override { return error_; }
    [[nodiscard]] bool takes_frames() const override { return taking_; }

  private:
    void write_header();
    void failed();

    std::string path_;
    std::FILE* file_ = nullptr;
    uint32_t rate_;
    uint64_t data_bytes_ = 0;
    uint64_t since_header_ = 0;
    bool heard_ = false;  // a frame other than silence was written
    std::string error_;
    bool taking_ = true;  // until closed or handed over
};

}  // namespace emu
