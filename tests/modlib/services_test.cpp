/*
 * Tests the helpers that loaders share: text clean-up, comment reading, table allocation and the
 * ByteReader. The Services tests work on the one module returned by working_module(), which is
 * reset before and emptied after each test. Those that read a file first call use_file, which
 * points the loaders' file and reader at bytes held in the fixture. The ByteReader tests use their
 * own reader and leave the module alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/byte_writer.h"
#include "helpers/test_files.h"
#include "modlib/loader.h"

namespace {

class Services : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_module(working_module());
        last_error = nullptr;
    }
    void TearDown() override { free_module_contents(working_module()); }

    // Points the loaders' file at the given bytes.
    void use_file(std::vector<uint8_t> bytes) {
        // The fixture takes ownership first; module_file and the reader then only borrow the
        // handle, so file_ has to outlive their use.
        file_ = open_bytes(bytes);
        module_file = file_.get();
        module_reader() = ByteReader(module_file);
    }

    FilePtr file_;
};

TEST_F(Services, TrimmedCopy) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* expected;  // null for no text
    };
    // Zero, control, space and 255 bytes at the end are cut off, while a control byte inside the
    // text becomes a space. Text with nothing left, or of length 0, gives null rather than an
    // empty string.
    const std::vector<Case> cases = {
        {ByteWriter().text("Song").bytes({0, 0, 32}).fill(13, 32).take(), "Song"},
        {std::vector<uint8_t>(20, 32), nullptr},
        {ByteWriter().text("A").u8(9).text("B").fill(17, 32).take(), "A B"},
        {{'x', 255, 255, 0}, "x"},
        {{0xE9, 'l', 0xE8, 1}, "\xE9l\xE8"},  // bytes above 127 are kept
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        Text copy = trimmed_copy(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        if (c.expected == nullptr) {
            EXPECT_EQ(copy, nullptr);
        } else {
            ASSERT_NE(copy, nullptr);
            EXPECT_STREQ(copy.get(), c.expected);
        }
    }
}

TEST_F(Services, ReadCommentReplacesControlBytesAndPadsAShortFile) {
    // Unlike trimmed_copy, read_comment turns 200 into a space and keeps trailing spaces. Of the 8
    // characters asked for, the file supplies 5 and the last 3 are padding.
    use_file({'H', 'i', 10, 200, '!'});
    // A comment of length 0 counts as success and leaves the comment null.
    EXPECT_TRUE(read_comment(0));
    EXPECT_EQ(working_module().comment, nullptr);
    ASSERT_TRUE(read_comment(8));
    EXPECT_STREQ(working_module().comment.get(), "Hi  !   ");
}

TEST_F(Services, PatternsStartAsIdentityWithSixtyFourRows) {
    Module& m = working_module();
    m.pattern_count = 2;
    m.channel_count = 3;
    ASSERT_TRUE(alloc_patterns());
    // One entry per pattern and channel: 2 * 3 = 6, each naming the track of its own index.
    EXPECT_EQ(m.patterns, std::vector<uint16_t>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(m.pattern_rows, std::vector<uint16_t>({64, 64}));
}

TEST_F(Services, TableSizesAreBoundedAtRecordWidths) {
    Module& m = working_module();
    m.pattern_count = 0;
    m.channel_count = 4;
    EXPECT_FALSE(alloc_patterns());
    EXPECT_STREQ(last_error, "Error allocating structure");

    m.track_count = 8192;  // an XM of 32 channels and 256 patterns
    EXPECT_TRUE(alloc_tracks());
    EXPECT_EQ(m.tracks.size(), 8192u);
    m.track_count = 16384;
    EXPECT_FALSE(alloc_tracks());

    EXPECT_EQ(allocate_block(0, 1), nullptr);
    EXPECT_EQ(allocate_block(1, 0), nullptr);
    EXPECT_EQ(allocate_block(65536, 1), nullptr);
    EXPECT_NE(allocate_block(65535, 1), nullptr);
    // Both numbers fit in 16 bits, but their product of 80000 does not, so the limit applies to
    // the whole block.
    EXPECT_EQ(allocate_block(2, 40000), nullptr);
}

TEST_F(Services, FreshSamplesAreCentredWithoutHandle) {
    Instrument instrument;
    // No samples is a valid instrument: the call succeeds and the list stays empty.
    EXPECT_TRUE(alloc_samples(instrument));
    EXPECT_TRUE(instrument.samples.empty());
    instrument.sample_count = 2;
    ASSERT_TRUE(alloc_samples(instrument));
    for (const SampleInfo& s : instrument.samples) {
        EXPECT_EQ(s.panning, 128);
        EXPECT_EQ(s.handle, -1);
        EXPECT_EQ(s.length, 0u);
        EXPECT_EQ(s.name, nullptr);
    }
}

TEST(ByteReader, ReadsBothByteOrdersAndReportsShortReads) {
    FilePtr file = open_bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    ByteReader reader(file.get());
    EXPECT_EQ(reader.size(), 13u);
    EXPECT_EQ(reader.u8(), 1);
    EXPECT_EQ(reader.u16le(), 0x0302);
    EXPECT_EQ(reader.u16be(), 0x0405);
    EXPECT_EQ(reader.u32le(), 0x09080706u);
    EXPECT_EQ(reader.tell(), 9u);
    EXPECT_TRUE(reader.ok());
    // These four bytes end exactly at the file's end, which is not yet a failure. The next read
    // finds nothing, returns 0 and clears ok().
    EXPECT_EQ(reader.u32be(), 0x0A0B0C0Du);
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(reader.u16le(), 0);
    EXPECT_FALSE(reader.ok());
    // The reader's position reaches the C file through sync_file, which works even after a short
    // read.
    ASSERT_TRUE(reader.sync_file());
    EXPECT_EQ(std::ftell(file.get()), 13);
}

TEST(ByteReader, SeekAndSkipStayInsideTheFile) {
    FilePtr file = open_bytes({1, 2, 3, 4});
    ByteReader reader(file.get());
    // The end itself is a valid position; only going beyond it fails.
    EXPECT_TRUE(reader.seek(4));
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_TRUE(reader.ok());
    EXPECT_FALSE(reader.seek(5));
    EXPECT_FALSE(reader.ok());
    reader.clear_failure();
    ASSERT_TRUE(reader.seek(1));
    // From 1, skipping 4 would reach 5, so the reader stops at the end, 4, and reports failure.
    EXPECT_FALSE(reader.skip(4));
    EXPECT_EQ(reader.tell(), 4u);
    uint8_t block[3] = {9, 9, 9};
    ASSERT_TRUE(reader.seek(2));
    // Only two bytes remain after offset 2. They are delivered, and the rest of the block is
    // zeroed, replacing the 9 put there beforehand.
    EXPECT_FALSE(reader.bytes(block, 3));
    EXPECT_EQ(block[0], 3);
    EXPECT_EQ(block[1], 4);
    EXPECT_EQ(block[2], 0);
}

}  // namespace
