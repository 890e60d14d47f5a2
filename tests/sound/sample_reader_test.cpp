// The sample reader: width, sign and delta conversion, and what it yields past the file.
#include "sound/sample_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "modlib/sample_info.h"
#include "sound/sound_machine.h"

namespace {

// Feeds short files of known bytes through the reader and compares the output byte for byte.
// sample_reader_init ties an open file to an input and an output format, and later
// sample_reader_read calls carry on from there, so init has to come first. A table of conversions
// drives one parameterized test, while the separate tests cover odd lengths, consecutive reads and
// a far destination.
constexpr uint16_t U8 = 0;
constexpr uint16_t S8 = SAMPLE_SIGNED;
constexpr uint16_t U16 = SAMPLE_16BIT;
constexpr uint16_t S16 = SAMPLE_16BIT | SAMPLE_SIGNED;

struct Conversion {
    const char* name;
    // Raw file content; 16-bit samples are stored low byte first, here and in the expected bytes.
    std::vector<uint8_t> file;
    uint16_t input;
    uint16_t output;
    std::vector<uint8_t> expected;
};

class SampleReader : public ::testing::TestWithParam<Conversion> {
  protected:
    SoundMachine pc;
};

TEST_P(SampleReader, ConvertsAndPadsWithSilence) {
    const Conversion& c = GetParam();
    sample_reader_init(pc.open_file(c.file), c.input, c.output);
    // The extra 0xEE byte is a guard that shows a write past the requested length.
    std::vector<uint8_t> out(c.expected.size() + 1, 0xEE);
    sample_reader_read(out.data(), static_cast<uint32_t>(c.expected.size()));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), c.expected);
    EXPECT_EQ(out.back(), 0xEE);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SampleReader,
    ::testing::Values(
        Conversion{"UnsignedToSigned", {0x80, 0x00, 0xFF}, U8, S8, {0x00, 0x80, 0x7F}},
        Conversion{"SameSignUnchanged", {0x80, 0x00}, S8, S8, {0x80, 0x00}},
        Conversion{"SixteenToEightTruncates", {0x34, 0x12, 0xFF, 0x7F}, S16, U8, {0x92, 0xFF}},
        Conversion{"EightToSixteen", {0x12, 0x80}, U8, S16, {0x00, 0x92, 0x00, 0x00}},
        Conversion{"SixteenUnsignedToSigned", {0x00, 0x80}, U16, S16, {0x00, 0x00}},
        Conversion{"DeltaEightBit", {1, 1, 1, 0xFE}, SAMPLE_DELTA | S8, S8, {1, 2, 3, 1}},
        Conversion{"DeltaSixteenBit",
                   {0x00, 0x01, 0x00, 0x01, 0x00, 0xFF},
                   SAMPLE_DELTA | S16,
                   S16,
                   {0x00, 0x01, 0x00, 0x02, 0x00, 0x01}},
        // Past the end of the file: silence of the output format.
        Conversion{"PastTheEndSigned", {0x10}, S8, S8, {0x10, 0x00, 0x00}},
        Conversion{"PastTheEndUnsigned", {0x10}, S8, U8, {0x90, 0x80, 0x80}},
        Conversion{"PastTheEndSixteen", {0x10}, S8, U16, {0x00, 0x90, 0x00, 0x80}},
        // A lone byte of a 16-bit sample is no sample.
        Conversion{"HalfSampleAtTheEnd", {0x34, 0x12, 0x56}, S16, S16, {0x34, 0x12, 0x00, 0x00}}),
    [](const ::testing::TestParamInfo<Conversion>& param) { return param.param.name; });

TEST(SampleReaderWhole, SixteenBitOutputWritesOnlyWholeSamples) {
    SoundMachine pc;
    sample_reader_init(pc.open_file({1, 2, 3}), S8, S16);
    std::vector<uint8_t> out(5, 0xEE);
    sample_reader_read(out.data(), 5);
    // Five bytes hold two 16-bit samples, so the fifth stays untouched.
    EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 1, 0x00, 2, 0xEE}));
}

TEST(SampleReaderWhole, ReadsExactlyTheSamplesAndKeepsTheDeltaAcrossReads) {
    SoundMachine pc;
    int16_t file = pc.open_file({1, 1, 1, 1, 0, 0x34, 0x12});
    sample_reader_init(file, SAMPLE_DELTA | S8, S8);
    std::vector<uint8_t> out(4);
    sample_reader_read(out.data(), 2);
    sample_reader_read(out.data() + 2, 2);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4}));
    // Four samples delivered means four bytes consumed: no read-ahead moves the file position.
    EXPECT_EQ(file_tell(file), 4);
    // A new init starts the delta afresh; 16-bit input takes two bytes per sample.
    sample_reader_init(file, S16, S16);
    std::vector<uint8_t> word(2);
    // Seeking after init works because reading starts at the file's current position; offset 5
    // holds 0x34.
    ASSERT_EQ(file_seek(file, 5, SeekFrom::start), 5);
    sample_reader_read(word.data(), 2);
    EXPECT_EQ(word, (std::vector<uint8_t>{0x34, 0x12}));
}

// Into conventional memory, across more than one 64 KiB window and many staging batches.
TEST(SampleReaderWhole, FarDestinationBeyondOneSegment) {
    SoundMachine pc;
    std::vector<uint8_t> file(70000);
    // The i / 256 term makes neighbouring 256-byte blocks differ, so data shifted by one block is
    // noticed.
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7 + i / 256);
    sample_reader_init(pc.open_file(file), U8, S8);
    uint16_t segment = dos_alloc(70000);
    ASSERT_NE(segment, 0);
    sample_reader_read(FarPtr{segment, 0}, 70000);
    std::vector<uint8_t> stored = pc.bytes_at(FarPtr{segment, 0}, 70000);
    for (size_t i = 0; i < file.size(); ++i) {
        // Unsigned to signed flips only the top bit: 0x00 becomes 0x80.
        ASSERT_EQ(stored[i], static_cast<uint8_t>(file[i] ^ 0x80)) << i;
    }
}

}  // namespace
