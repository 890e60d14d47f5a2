/*
 * Fills in a PCM WAV header from the format and data size, writes it at the start of the file and
 * puts the file position back, so samples can still be appended afterwards.
 */
#include "emu/host/wav_header.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace emu {

namespace {

// Shifts store the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

}  // namespace

bool wav_header_write(std::FILE* file, const WavFormat& format, uint32_t data_bytes) {
    // For 16-bit stereo this is 2 * 2 = 4 bytes, and 176400 bytes a second at 44100 Hz.
    const uint32_t frame_bytes = uint32_t{format.channels} * (format.bits / 8u);
    std::array<uint8_t, WAV_HEADER_BYTES> header{};
    std::copy_n("RIFF", 4, header.begin());
    // RIFF pads an odd chunk to an even size.
    put32(&header[4], data_bytes + (data_bytes & 1) + WAV_HEADER_BYTES - 8);
    std::copy_n("WAVEfmt ", 8, header.begin() + 8);
    put32(&header[16], 16);
    put16(&header[20], 1);  // PCM
    put16(&header[22], format.channels);
    put32(&header[24], format.rate);
    put32(&header[28], format.rate * frame_bytes);
    put16(&header[32], frame_bytes);
    put16(&header[34], format.bits);
    std::copy_n("data", 4, header.begin() + 36);
    put32(&header[40], data_bytes);
    const long end = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    // In a new file the position already stands right after the header, where the samples start.
    if (end > static_cast<long>(WAV_HEADER_BYTES)) std::fseek(file, end, SEEK_SET);
    return std::fflush(file) == 0 && written;
}

std::string wav_write_error(const std::string& path) {
    return "cannot write " + path + ": " + std::strerror(errno);
}

}  // namespace emu
