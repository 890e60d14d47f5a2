/*
 * Picks the name a render is written under, and moves the result to its final name once it proves
 * to be a complete WAV file. The constructor chooses a temporary name, or the path itself for
 * something that is not a plain file; the sound is then written to writing_path, and keep checks
 * and renames it. An object destroyed without a successful keep removes its temporary file.
 */
#include "tuneplay/wav_output.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "emu/host/wav_header.h"

namespace {

constexpr size_t RIFF_HEADER_BYTES = 8;
constexpr size_t SMALLEST_WAV = 44;
constexpr size_t SILENCE_CHUNK = 65536;

// Reads the lowest byte first whatever the machine's own byte order: 24 08 00 00 in hex gives
// 0x0824, which is 2084.
uint32_t le32(const std::array<unsigned char, RIFF_HEADER_BYTES>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The writer states the file's size in its RIFF header as it closes; a write that failed
// on the way (a full disk) leaves a file shorter than it says.
bool whole_wav(const std::string& path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size < SMALLEST_WAV) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::array<unsigned char, RIFF_HEADER_BYTES> head{};
    const bool read = std::fread(head.data(), 1, head.size(), file) == head.size();
    std::fclose(file);
    // The size in the header leaves out the 8 bytes of the tag and the size field, so a file of
    // 2092 bytes must state 2084.
    return read && head[0] == 'R' && head[1] == 'I' && head[2] == 'F' && head[3] == 'F' &&
           uintmax_t{le32(head, 4)} + RIFF_HEADER_BYTES == size;
}

// Something that is there and not a plain file (/dev/null, a pipe) is written to itself:
// it cannot be replaced by a rename, and nothing half-written can be left in it.
bool written_in_place(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

bool write_silence(const std::string& path, uint32_t rate, uint64_t frames) {
    constexpr uint32_t FRAME_BYTES = 4;
    // A frame is two 16-bit samples, so 44100 frames take 176400 bytes. A length above the WAV
    // limit is cut down to it, not refused.
    const uint64_t bytes = std::min<uint64_t>(frames * FRAME_BYTES, emu::WAV_MAX_DATA_BYTES);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    // The data length is given as 0 at first; the real one is written after all the zeros have
    // gone out.
    bool written = emu::wav_header_write(file, emu::WavFormat{rate, 2, 16}, 0);
    const std::vector<uint8_t> zeros(SILENCE_CHUNK, 0);
    for (uint64_t left = bytes; written && left > 0;) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, SILENCE_CHUNK));
        written = std::fwrite(zeros.data(), 1, piece, file) == piece;
        left -= piece;
    }
    written = written && emu::wav_header_write(file, emu::WavFormat{rate, 2, 16},
                                               static_cast<uint32_t>(bytes));
    // Closing comes first in the expression so that it happens even after a failed write. Its
    // result counts, because buffered bytes may fail to reach the disk only then.
    return std::fclose(file) == 0 && written;
}

}  // namespace

// The index counts from 0 and the names from 1: "out.wav" at index 1 of 3 becomes "out-2.wav" in
// the same directory.
std::string wav_output_name(const std::string& given, size_t index, size_t count) {
    if (count <= 1) return given;
    const std::filesystem::path path(given);
    std::filesystem::path numbered = path;
    numbered.replace_filename(path.stem().string() + "-" + std::to_string(index + 1) +
                              path.extension().string());
    return numbered.string();
}

WavOutput::WavOutput(std::string path) : path_(std::move(path)) {
    if (written_in_place(path_)) {
        writing_ = path_;
        return;
    }
    const std::filesystem::path final_path(path_);
    std::filesystem::path temporary = final_path;
    // Staying in the same directory lets a plain rename finish the job, and the process number
    // keeps two running programs apart: "out.wav" in process 123 is written as
    // ".out.wav.123.part".
    temporary.replace_filename("." + final_path.filename().string() + "." +
                               std::to_string(getpid()) + ".part");
    writing_ = temporary.string();
}

WavOutput::~WavOutput() {
    // A path written in place is never removed, since it was there before the render.
    if (!kept_ && writing_ != path_) std::remove(writing_.c_str());
}

bool WavOutput::keep(uint32_t rate, uint64_t silent_frames) {
    // Output written in place has no temporary file to check or rename.
    if (writing_ == path_) return kept_ = true;
    std::error_code missing;
    if (!std::filesystem::exists(writing_, missing) &&
        !write_silence(writing_, rate, silent_frames))
        return false;
    if (!whole_wav(writing_)) return false;
    std::error_code error;
    std::filesystem::rename(writing_, path_, error);
    kept_ = !error;
    return kept_;
}
