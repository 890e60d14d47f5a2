// Where a render goes. The sound is written under a temporary name beside the WAV file and
// takes the file's name only once it was written completely, so a render that fails or is
// interrupted leaves nothing half-written under that name (and an older file stays whole).
#pragma once

#include <cstddef>
#include <string>

// The file the `index`th of `count` inputs renders to: the name given for one input,
// "NAME-1.wav", "NAME-2.wav" ... (the extension kept) for several.
[[nodiscard]] std::string wav_output_name(const std::string& given, size_t index, size_t count);

class WavOutput {
  public:
    explicit WavOutput(std::string path);
    WavOutput(const WavOutput&) = delete;
    WavOutput& operator=(const WavOutput&) = delete;
    // Removes what was written unless it was kept.
    ~WavOutput();

    // Where the machine writes the sound.
    [[nodiscard]] const std::string& writing_path() const { return writing_; }
    [[nodiscard]] const std::string& path() const { return path_; }
    // Gives the file its name when it holds a whole WAV file; false (the file removed)
    // when it does not or cannot be renamed. The machine leaves no file for a render that
    // never made a sound: then `silent_frames` of 16-bit stereo silence at `rate` are the
    // render, as a song of empty samples sounds.
    [[nodiscard]] bool keep(uint32_t rate, uint64_t silent_frames);

  private:
    std::string path_;
    std::string writing_;
    bool kept_ = false;
};
