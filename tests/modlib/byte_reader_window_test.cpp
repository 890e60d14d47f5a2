// The reader reads its file a window at a time: reads that straddle windows, seeks back
// before the window, the file's own position for the sample store, and files it cannot take.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "helpers/recording_store.h"
#include "helpers/test_files.h"
#include "modlib/loader.h"

namespace {

// Sizes below are given in windows, so the edge cases keep hitting a window's end if the reader's
// window size changes.
constexpr uint32_t WINDOW = ByteReader::WINDOW_SIZE;

// Gives test data in which nearby windows differ. The product i * 7 alone, cut to eight bits,
// repeats every 256 bytes, so data taken from the wrong window could still compare equal. Adding i
// >> 8 shifts each run of 256 by one: byte 0 is 0, while byte 256 is 1793 cut to eight bits, which
// is 1.
std::vector<uint8_t> numbered_bytes(uint32_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return bytes;
}

// A plain file is read through its descriptor, a stream in memory through the stream: both
// give the same bytes.
enum class Source { plain_file, memory_stream };

// The memory stream reads straight from the caller's vector, so the vector must outlive the
// returned file and must not be resized while it is open.
FilePtr open_source(Source source, std::vector<uint8_t>& bytes) {
    if (source == Source::plain_file) return open_bytes(bytes);
    return FilePtr(fmemopen(bytes.data(), bytes.size(), "rb"));
}

TEST(ByteReaderWindow, ReadsAcrossWindowsGiveTheFileBytes) {
    for (const Source source : {Source::plain_file, Source::memory_stream}) {
        SCOPED_TRACE(source == Source::plain_file ? "plain file" : "memory stream");
        // Two and a half windows make the last window a partly filled one.
        std::vector<uint8_t> expected = numbered_bytes(WINDOW * 5 / 2);
        FilePtr file = open_source(source, expected);
        ASSERT_NE(file, nullptr);
        ByteReader reader(file.get());

        // Single bytes carry the reader three past the first window's end, so the refill is also
        // met by the smallest read.
        std::vector<uint8_t> got;
        while (got.size() < WINDOW + 3) got.push_back(reader.u8());
        // Odd block sizes so that blocks and words end on both sides of a window's end.
        while (reader.remaining() > 0) {
            // The last block is cut to what remains, since asking for more would fail the reader
            // before the comparison.
            std::vector<uint8_t> block(std::min<uint32_t>(reader.remaining(), 4099));
            ASSERT_TRUE(reader.bytes(block.data(), static_cast<uint32_t>(block.size())));
            got.insert(got.end(), block.begin(), block.end());
        }
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(reader.ok());

        // Others moving the stream do not disturb the reader.
        std::fseek(file.get(), 3, SEEK_SET);
        // The reader stands at the file's end here, so this goes back to an earlier window. The
        // low byte of the word is the last of the first window and the high byte is the first of
        // the second.
        ASSERT_TRUE(reader.seek(WINDOW - 1));
        EXPECT_EQ(reader.u16le(), expected[WINDOW - 1] | expected[WINDOW] << 8);
        ASSERT_TRUE(reader.seek(5));
        EXPECT_EQ(reader.u32be(),
                  uint32_t{expected[5]} << 24 | expected[6] << 16 | expected[7] << 8 | expected[8]);
        // With one byte left, a two-byte read gives that byte as the low half and zero as the high
        // half, marks the reader failed and leaves its position at the file's end, not beyond it.
        ASSERT_TRUE(reader.seek(static_cast<uint32_t>(expected.size()) - 1));
        EXPECT_EQ(reader.u16le(), expected.back());
        EXPECT_FALSE(reader.ok());
        EXPECT_EQ(reader.tell(), expected.size());
    }
}

TEST(ByteReaderWindow, APlainFileIsReadWithoutMovingItsStream) {
    const std::vector<uint8_t> bytes = numbered_bytes(WINDOW + 100);
    FilePtr file = open_bytes(bytes);
    // A position other than 0 shows whether the reader moved the stream or merely rewound it; the
    // fgetc below confirms that the next stream read agrees with ftell.
    std::fseek(file.get(), 7, SEEK_SET);
    ByteReader reader(file.get());
    std::vector<uint8_t> block(WINDOW);
    ASSERT_TRUE(reader.bytes(block.data(), WINDOW));
    EXPECT_EQ(std::ftell(file.get()), 7);
    EXPECT_EQ(std::fgetc(file.get()), bytes[7]);
}

TEST(ByteReaderWindow, SyncPutsTheFileWhereTheReaderStands) {
    const std::vector<uint8_t> bytes = numbered_bytes(WINDOW + 100);
    FilePtr file = open_bytes(bytes);
    ByteReader reader(file.get());
    // Two bytes before the window's end, the four-byte read takes two from each side and leaves
    // the reader at WINDOW + 2. The file must be put there, not at the end of what was buffered.
    ASSERT_TRUE(reader.skip(WINDOW - 2));
    (void)reader.u32le();  // reads into a second window
    ASSERT_TRUE(reader.sync_file());
    EXPECT_EQ(std::ftell(file.get()), WINDOW + 2);
    EXPECT_EQ(std::fgetc(file.get()), bytes[WINDOW + 2]);
}

// A loader whose header runs past the first window and whose samples follow it back to back.
Loader long_header_loader{nullptr,
                          "long header",
                          "long header",
                          [] { return true; },
                          [] { return module_reader().seek(0); },
                          [] {
                              // Leaves the reader at WINDOW + 10. The sample below gets a length
                              // but no seek position, so its data has to come from that point.
                              for (uint32_t i = 0; i < WINDOW + 10; ++i) (void)module_reader().u8();
                              Module& m = working_module();
                              m.instrument_count = 1;
                              if (!alloc_instruments()) return false;
                              m.instruments[0].sample_count = 1;
                              if (!alloc_samples(m.instruments[0])) return false;
                              m.instruments[0].samples[0].length = 4;
                              return module_reader().ok();
                          },
                          [] {}};

// The sample of length 4 must hold bytes WINDOW + 10 to WINDOW + 13. The store is declared before
// the module so that it is still alive when the module goes and its sample is unloaded.
TEST(ByteReaderWindow, BackToBackSamplesStartWhereTheLoaderStoppedReading) {
    unregister_all_loaders();
    register_loader(long_header_loader);
    RecordingStore store;
    const std::vector<uint8_t> bytes = numbered_bytes(WINDOW * 2);
    FilePtr file = open_bytes(bytes);
    ModulePtr module = load_module_from_file(file.get());
    unregister_all_loaders();
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(store.loads.size(), 1u);
    EXPECT_EQ(store.loads[0].data,
              std::vector<uint8_t>(bytes.begin() + WINDOW + 10, bytes.begin() + WINDOW + 14));
}

// The loader's lambdas capture nothing, so the flag has to live outside them; the test resets it
// before loading.
bool test_was_asked = false;
Loader counting_loader{nullptr,
                       "anything",
                       "anything",
                       [] { return true; },
                       [] {
                           test_was_asked = true;
                           return true;
                       },
                       [] { return true; },
                       [] {}};

TEST(ByteReaderWindow, FileBeyondThirtyTwoBitPositionsIsRefusedUnread) {
    TempDir folder;
    const std::filesystem::path path = folder.path() / "huge.mod";
    std::ofstream(path).put('M');
    std::error_code error;
    // Cut to 32 bits, this size would be 16, so a careless check would take the file for a tiny
    // one. The error argument keeps a refusal from throwing, which lets the test be skipped
    // instead.
    std::filesystem::resize_file(path, (uint64_t{1} << 32) + 16, error);  // sparse: no real data
    if (error) GTEST_SKIP() << "this file system takes no file of 4 GiB: " << error.message();

    unregister_all_loaders();
    register_loader(counting_loader);
    test_was_asked = false;
    EXPECT_EQ(load_module(path.c_str()), nullptr);
    unregister_all_loaders();
    EXPECT_STREQ(last_error, "Sample too big, out of memory");
    // The registered loader accepts anything, so an unset flag shows that the refusal came before
    // any loader was asked.
    EXPECT_FALSE(test_was_asked);
}

}  // namespace
