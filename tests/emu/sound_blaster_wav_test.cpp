// The card's own recording: a WAV file in the DAC's rate and format, padded as RIFF wants,
// continued across a stop in the same format and continued in a second file when the format
// changes.
#include "emu/chips/sound_blaster_wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector, so the caller's size assertion reports it.
// `c` stays an int so that a 0xFF byte is not taken for EOF.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

// Reads little-endian, as RIFF stores its numbers. There is no bounds check, so callers assert the
// file's size first.
uint32_t u32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                 bytes[at + 3] << 24);
}

emu::SbFormat format(uint8_t channels, uint8_t bits, int64_t num, int64_t den) {
    emu::SbFormat f;
    f.channels = channels;
    f.bits = bits;
    f.period_num = num;
    f.period_den = den;
    return f;
}

TEST(SoundBlasterWav, RecordsTheCardsOwnFormat) {
    std::string path = ::testing::TempDir() + "sb_own_format.wav";
    emu::SbFormat mono8 = format(1, 8, emu::CRYSTAL_HZ * 46, 1'000'000);  // 21739 Hz
    emu::SbFormat stereo16 = format(2, 16, emu::CRYSTAL_HZ, 44100);
    const uint8_t first[] = {0x80, 0x81, 0x7F};
    const uint8_t second[] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        // The inner scope destroys the recorder before the files are read back, so the checks see
        // what it leaves on disk once finished.
        emu::SbWavRecorder recorder(path);
        recorder.stream_started(mono8, 0);
        recorder.stream_frames(first, 2);
        recorder.stream_stopped();
        recorder.stream_started(mono8, 1000);  // same format: the same file goes on
        recorder.stream_frames(first + 2, 1);
        // No stream_stopped comes first: the change of format alone has to close off one file and
        // begin the next.
        recorder.stream_started(stereo16, 2000);
        recorder.stream_frames(second, 2);
        ASSERT_TRUE(recorder.ok());
        ASSERT_EQ(recorder.files().size(), 2u);
        EXPECT_EQ(recorder.files()[1], ::testing::TempDir() + "sb_own_format-2.wav");
    }
    std::vector<uint8_t> one = file_bytes(path);
    ASSERT_EQ(one.size(), 44u + 4);  // three bytes and the pad byte
    EXPECT_EQ(std::string(one.begin(), one.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes but counts the pad: 44 + 4 - 8 = 40. The data
    // size at offset 40 leaves the pad out and stays 3.
    EXPECT_EQ(u32(one, 4), 36u + 4);
    EXPECT_EQ(one[22], 1);
    // The period is 46 millionths of a second, so the rate is 1,000,000 / 46 = 21739.13, stored as
    // a whole number.
    EXPECT_EQ(u32(one, 24), 21739u);
    EXPECT_EQ(u32(one, 28), 21739u);
    EXPECT_EQ(one[32], 1);
    EXPECT_EQ(one[34], 8);
    EXPECT_EQ(u32(one, 40), 3u);
    EXPECT_EQ(std::vector<uint8_t>(one.begin() + 44, one.begin() + 47),
              std::vector<uint8_t>(first, first + 3));

    std::vector<uint8_t> two = file_bytes(::testing::TempDir() + "sb_own_format-2.wav");
    ASSERT_EQ(two.size(), 44u + 8);
    EXPECT_EQ(two[22], 2);
    EXPECT_EQ(u32(two, 24), 44100u);
    // Bytes per second: two channels of two bytes make 4 per frame.
    EXPECT_EQ(u32(two, 28), 44100u * 4);
    EXPECT_EQ(two[34], 16);
    EXPECT_EQ(std::vector<uint8_t>(two.begin() + 44, two.end()),
              std::vector<uint8_t>(second, second + 8));
}

}  // namespace
