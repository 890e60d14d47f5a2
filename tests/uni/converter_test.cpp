/*
 * Runs the converter's parts on small made-up data: merging equal tracks, naming the output,
 * recording where samples lie and copying their bytes. The track tests build a module whose slots
 * name its tracks, run optimize_tracks and compare the tracks left, the rewritten slots and the
 * printed progress with known results or with those of a plain scan. The Recorder tests work on
 * state that outlives a single call, so it is reset before each of them. The copy tests move bytes
 * from one stream to another and compare what arrived.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bench/track_scan.h"
#include "helpers/module_dump.h"
#include "helpers/test_files.h"
#include "tunepack/optimize_tracks.h"
#include "tunepack/output_file.h"
#include "tunepack/sample_copy.h"
#include "tunepack/sample_recorder.h"

namespace {

// A module of one channel whose tracks are the given ones, one pattern each.
Module module_of_tracks(std::vector<Track> tracks) {
    Module m;
    reset_module(m);
    m.channel_count = 1;
    m.pattern_count = static_cast<uint16_t>(tracks.size());
    m.track_count = m.pattern_count;
    m.pattern_rows.assign(tracks.size(), 1);
    // Slot i names track i at first, so after a merge the value in a slot shows directly where its
    // track went.
    for (uint16_t i = 0; i < m.track_count; ++i) m.patterns.push_back(i);
    m.tracks = std::move(tracks);
    return m;
}

// A row's first byte counts itself and the bytes after it: 1 for a row without events, 3 for an
// opcode and its note. The closing 0 ends the track. Note 0 still gives a track with bytes, unlike
// the empty vector that stands for a null track.
Track one_row_track(uint8_t note) {
    if (note == 0) return {1, 0};
    return {3, OP_NOTE, note, 0};
}

// Merges with a temporary file as the output and returns all that was printed. The position after
// the last write is the length of the text, so it is taken before the rewind.
std::string optimize_printing(Module& m, Progress progress = Progress::percentage) {
    FilePtr out(std::tmpfile());
    optimize_tracks(m, out.get(), progress);
    std::string text(static_cast<std::size_t>(std::ftell(out.get())), 0);
    std::rewind(out.get());
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), out.get()), text.size());
    return text;
}

// Eight equal tracks fill two patterns of four channels. The percentage is rounded down: 1 of 8
// tracks gives 12, 3 of 8 give 37. Seven tracks go, and all eight slots end up naming track 0.
TEST(OptimizeTracks, EmptyTracksFoldIntoOne) {
    Module m = module_of_tracks(std::vector<Track>(8, one_row_track(0)));
    m.channel_count = 4;
    m.pattern_count = 2;
    m.pattern_rows = {1, 1};
    EXPECT_EQ(optimize_printing(m),
              "\rOptimizing: 0%\rOptimizing: 12%\rOptimizing: 25%\rOptimizing: 37%"
              "\rOptimizing: 50%\rOptimizing: 62%\rOptimizing: 75%\rOptimizing: 87%"
              "\rOptimized : 7 tracks\n");
    EXPECT_EQ(m.track_count, 1);
    EXPECT_EQ(m.tracks.size(), 1u);
    EXPECT_EQ(m.patterns, std::vector<uint16_t>(8, 0));
}

// With nothing to merge, tracks and slots stay as they are, and the closing line still comes, with
// a count of 0.
TEST(OptimizeTracks, DifferentTracksKeepTheirNumbers) {
    Module m = module_of_tracks({one_row_track(1), one_row_track(2), one_row_track(3)});
    EXPECT_EQ(optimize_printing(m),
              "\rOptimizing: 0%\rOptimizing: 33%\rOptimizing: 66%\rOptimized : 0 tracks\n");
    EXPECT_EQ(m.track_count, 3);
    EXPECT_EQ(m.patterns, (std::vector<uint16_t>{0, 1, 2}));
}

// A terminal sees each percentage once, however many tracks there are; a file only the
// closing line.
TEST(OptimizeTracks, ProgressShowsEachPercentageOnce) {
    std::string every_percentage;
    for (int percent = 0; percent < 100; ++percent)
        every_percentage += "\rOptimizing: " + std::to_string(percent) + "%";
    Module shown = module_of_tracks(std::vector<Track>(1000, one_row_track(0)));
    EXPECT_EQ(optimize_printing(shown), every_percentage + "\rOptimized : 999 tracks\n");
    // The second run needs a fresh module, since the first has already left its own with a single
    // track.
    Module logged = module_of_tracks(std::vector<Track>(1000, one_row_track(0)));
    EXPECT_EQ(optimize_printing(logged, Progress::final_line_only), "Optimized : 999 tracks\n");
}

// The tracks kept close up in their first order: note 5, null, note 7, null. The second null track
// moves from 4 to 3 and is not merged with the first, while tracks 3, 5 and 6 give way to 0, 2 and
// 0.
TEST(OptimizeTracks, FirstEqualTrackWinsAndNullTracksStay) {
    // A track is exactly its encoded bytes, so equal tracks are equal vectors.
    Module m = module_of_tracks({one_row_track(5),
                                 {},
                                 one_row_track(7),
                                 {3, OP_NOTE, 5, 0},
                                 {},
                                 one_row_track(7),
                                 one_row_track(5)});
    m.patterns.push_back(40);  // a slot of a damaged file that names no track
    // Slot 40 lies past the seven tracks, so it must come through unchanged and not serve as an
    // index. A null output file is accepted here.
    optimize_tracks(m, nullptr);
    EXPECT_EQ(m.track_count, 4);
    EXPECT_EQ(m.patterns, (std::vector<uint16_t>{0, 1, 2, 0, 3, 2, 0, 40}));
    EXPECT_TRUE(m.tracks[1].empty());
    EXPECT_TRUE(m.tracks[3].empty());
}

// Compares the whole module and not just the track count, so both ways must keep the same tracks
// in the same order. The fixed seed repeats the same modules on every run; about one track in 40
// is null, and the rest share 39 notes, so long lists are full of duplicates.
TEST(OptimizeTracks, SameResultAsThePlainScan) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<Track> tracks;
        const auto count = 1 + random() % 600;
        for (unsigned i = 0; i < count; ++i) {
            const auto kind = random() % 40;
            tracks.push_back(kind == 0 ? Track{} : one_row_track(static_cast<uint8_t>(kind)));
        }
        Module hashed = module_of_tracks(tracks);
        // Several patterns share slots, so the table is rewritten in more than one place.
        for (uint16_t& slot : hashed.patterns) slot = static_cast<uint16_t>(random() % count);
        Module scanned = module_of_tracks(tracks);
        // The slots are copied before the first merge, which rewrites them.
        scanned.patterns = hashed.patterns;
        optimize_tracks(hashed, nullptr);
        optimize_tracks_by_scan(scanned);
        ASSERT_EQ(module_dump(hashed), module_dump(scanned)) << "round " << round;
    }
}

// The directory is dropped first, then the last dot of what remains starts the extension to
// replace. So tune.final.xm keeps tune.final, and the dot in mods.old does not cut the path.
TEST(OutputName, BaseNameWithTheUniExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"SONG.MOD", "SONG.UNI"},
        {"/home/me/mods/song.mod", "song.UNI"},
        {"mods.old/song", "song.UNI"},
        {"a/b/tune.final.xm", "tune.final.UNI"},
        {"song.", "song.UNI"},
        {"C:\\MODS\\SONG.MOD", "C:\\MODS\\SONG.UNI"},  // a backslash is a name character here
        {"song.UNI", "song.UNI"},
    };
    for (const auto& [input, output] : cases) EXPECT_EQ(output_name(input), output) << input;
    EXPECT_EQ(output_name("mods/song.mod", "out"), "out/song.UNI");
    EXPECT_EQ(output_name("song.mod", "/tmp/out/"), "/tmp/out/song.UNI");
}

// Gives each test an empty recorder and a file of 1000 zero bytes; positions and lengths are
// checked, not the contents.
class Recorder : public ::testing::Test {
  protected:
    void SetUp() override {
        recorder_reset();
        file_ = open_bytes(std::vector<uint8_t>(1000, 0));
    }
    // The length counts samples, not bytes: with SAMPLE_16BIT, twice as many bytes are recorded
    // and stepped over.
    int16_t record(uint32_t length, uint16_t flags) {
        return recorder_store().sample_load(file_.get(), length, 0, 0, flags);
    }
    FilePtr file_;
};

// From position 100, ten 8-bit samples take bytes 100 to 109 and ten 16-bit ones 110 to 129, which
// leaves the file at 130. Both calls return 1, so entries are told apart by their order, not by
// the returned value.
TEST_F(Recorder, RecordsWhereEachSampleLiesAndStepsOverIt) {
    std::fseek(file_.get(), 100, SEEK_SET);
    EXPECT_EQ(record(10, SAMPLE_SIGNED), 1);
    EXPECT_EQ(record(10, SAMPLE_16BIT), 1);
    EXPECT_EQ(std::ftell(file_.get()), 130);
    ASSERT_EQ(recorded_sample_count(), 2);
    EXPECT_EQ(recorded_sample(0).position, 100u);
    EXPECT_EQ(recorded_sample(0).byte_count, 10u);
    EXPECT_EQ(recorded_sample(1).position, 110u);
    EXPECT_EQ(recorded_sample(1).byte_count, 20u);
    recorder_reset();
    EXPECT_EQ(recorded_sample_count(), 0);
}

TEST_F(Recorder, RefusesTheHundredTwentyNinthSample) {
    for (int i = 0; i < 128; ++i) ASSERT_EQ(record(1, 0), 1);
    // Cleared so that a text left by an earlier failure cannot pass for this one.
    last_error = nullptr;
    EXPECT_EQ(record(1, 0), -1);
    EXPECT_STREQ(last_error, "Out of sample-handles");
    EXPECT_EQ(recorded_sample_count(), 128);
}

// 0x80000000 samples of two bytes make 0x100000000 bytes, one more than 32 bits can hold. A
// wrapped product would be 0 and look like an empty sample.
TEST_F(Recorder, RefusesDataBeyondThirtyTwoBits) {
    last_error = nullptr;
    EXPECT_EQ(record(0x80000000u, SAMPLE_16BIT), -1);
    EXPECT_STREQ(last_error, "Sample too big, out of memory");
    EXPECT_EQ(recorded_sample_count(), 0);
}

// Neighbouring bytes differ by 7 modulo 256, so a copy that starts one byte off does not match.
std::vector<uint8_t> counting_bytes(std::size_t count) {
    std::vector<uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    return bytes;
}

// The stream must stand at its end on entry, since its position is taken as the size.
std::vector<uint8_t> file_bytes(std::FILE* file) {
    std::fflush(file);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(std::ftell(file)));
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    return bytes;
}

TEST(SampleCopy, CopiesInChunks) {
    const std::vector<uint8_t> source = counting_bytes(20001);
    FilePtr input = open_bytes(source);
    FilePtr output(std::tmpfile());
    // The copy has to begin where the input stands, not at the start of the file, so byte 0 is
    // left out of the expected result.
    std::fseek(input.get(), 1, SEEK_SET);
    ByteReader reader(input.get());
    const CopyResult result = copy_sample_data(reader, output.get(), 20000);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.missing, 0u);
    EXPECT_EQ(file_bytes(output.get()), std::vector<uint8_t>(source.begin() + 1, source.end()));
}

// The input ends after 9000 of the 17000 bytes asked for; the other 8000 are written as zeros and
// counted as missing. The copy still reports success, because written speaks of the output alone.
TEST(SampleCopy, MissingBytesBecomeZeros) {
    const std::vector<uint8_t> source = counting_bytes(9000);
    FilePtr input = open_bytes(source);
    FilePtr output(std::tmpfile());
    ByteReader reader(input.get());
    const CopyResult result = copy_sample_data(reader, output.get(), 17000);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.missing, 8000u);
    std::vector<uint8_t> expected = source;
    expected.resize(17000, 0);
    EXPECT_EQ(file_bytes(output.get()), expected);
}

TEST(SampleCopy, ReportsAFullDisk) {
    FilePtr full(std::fopen("/dev/full", "wb"));
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    // Without a buffer each write reaches the device and fails at once. With one, 100 bytes would
    // wait in the stream and the failure would show only at a flush.
    std::setvbuf(full.get(), nullptr, _IONBF, 0);
    FilePtr input = open_bytes(counting_bytes(100));
    ByteReader reader(input.get());
    EXPECT_FALSE(copy_sample_data(reader, full.get(), 100).written);
    EXPECT_FALSE(copy_sample_data(reader, full.get(), 100).written);  // input used up: zeros
}

}  // namespace
