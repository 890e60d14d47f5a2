// Generated seeds for fuzz_wav: files that reach each branch of the WAV loader.
#include "fixtures/wav_writer.h"
#include "fuzz/seed_files.h"

namespace {

// Values climb by 7 and wrap at 256: index 36 holds 252, index 37 holds 3.
std::vector<uint8_t> ramp(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    return bytes;
}

// The size is in bytes, so 64 bytes at 16 bits are 32 sample values.
WavFile mono(uint16_t bits, size_t bytes) {
    WavFile file;
    file.bits = bits;
    file.data = ramp(bytes);
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    WavFile extended = mono(16, 64);
    // The two extra bytes lengthen the format chunk from 16 to 18 bytes; as a size field they
    // announce no further extension.
    extended.format_extra = {0, 0};
    WavFile stereo = mono(8, 64);
    stereo.channels = 2;
    WavFile listed = mono(8, 32);
    listed.chunks_before_data = {{"LIST", ramp(12)}};
    WavFile cut = mono(8, 40);
    // The data chunk claims 4000 bytes while only 40 follow.
    cut.stated_data_bytes = 4000;
    return write_seed_files(argc, argv,
                            {{"mono8.wav", write_wav(mono(8, 100))},
                             {"mono16.wav", write_wav(mono(16, 100))},
                             {"format18.wav", write_wav(extended)},
                             {"stereo.wav", write_wav(stereo)},
                             {"list.wav", write_wav(listed)},
                             {"cut.wav", write_wav(cut)}});
}
