// The 44-byte header of a PCM WAV file, rewritten in place as the file grows, so that both
// the machine's WAV sink and a card recording its own stream keep a playable file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace emu {

inline constexpr uint32_t WAV_HEADER_BYTES = 44;
// The data chunk's size field is 32 bits, and the RIFF size counts the header too.
inline constexpr uint64_t WAV_MAX_DATA_BYTES =
    std::numeric_limits<uint32_t>::max() - WAV_HEADER_BYTES;

struct WavFormat {
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;
};

// Writes the header for `data_bytes` of sound at the start of `file`, returns to where the
// file stood (just past the header when nothing was written yet) and flushes; false when
// the file did not take it all (a full disk), then with errno saying why.
[[nodiscard]] bool wav_header_write(std::FILE* file, const WavFormat& format, uint32_t data_bytes);

// "cannot write <path>: <the reason errno gives>".
[[nodiscard]] std::string wav_write_error(const std::string& path);

}  // namespace emu
