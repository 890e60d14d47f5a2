/*
 * Checks that a module written as UNI loads back the same, and that damaged, shortened or foreign
 * bytes are refused with the expected error. The tests start from rich_module: uni_bytes writes it
 * with the sample data behind it, a test may alter the module or the bytes, and the fixture's load
 * runs the loader on them while store keeps the sample data handed over. Several offsets are
 * counted by hand from the module's texts, tracks and samples, so a change to rich_module can move
 * them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures/byte_writer.h"
#include "helpers/module_dump.h"
#include "helpers/recording_store.h"
#include "helpers/test_files.h"
#include "modlib/module_check.h"
#include "uni/loader_uni.h"
#include "uni/uni_writer.h"

namespace {

// The literal is copied to the heap, because Text takes over the pointer it is given.
Text text(const char* value) {
    return Text(strdup(value));
}

// A track of `rows` rows with a note on the first one.
Track note_track(uint8_t note, uint32_t rows) {
    // The track writer keeps its state between calls, so the order is fixed: init, reset, the
    // rows, finish, free. A row gets its events before track_end_row closes it, and the finished
    // track is taken before the writer is freed.
    EXPECT_TRUE(track_writer_init());
    track_reset();
    for (uint32_t row = 0; row < rows; ++row) {
        if (row == 0) track_put_note(note);
        track_end_row();
    }
    Track track = track_finish();
    track_writer_free();
    return track;
}

// Everything the format carries: XM flags, envelopes, a note map, a 16-bit and a delta
// sample, a sample without data, an instrument without samples, a short pattern.
Module rich_module() {
    Module m;
    reset_module(m);
    m.channel_count = 2;
    m.position_count = 3;
    m.pattern_count = 2;
    m.track_count = 3;
    m.instrument_count = 2;
    m.initial_speed = 5;
    m.initial_tempo = 140;
    // The song plays patterns 0, 1, 1, as position 0 keeps its value from the reset.
    m.positions[1] = 1;
    m.positions[2] = 1;
    m.positions[200] = 1;  // past the song length, still part of the head
    m.channel_panning[0] = 77;
    m.module_flags = MODULE_XM | MODULE_LINEAR;
    m.song_name = text("Rich");
    m.format_name = text("FastTracker v2.00");
    m.comment = text("Line one  Line two");
    m.instruments.resize(2);
    Instrument& lead = m.instruments[0];
    lead.sample_count = 3;
    lead.name = text("Lead");
    // The notes go to samples 0, 1, 2 in turn, so a map that is lost or shifted by one shows in
    // the dump.
    for (int i = 0; i < NOTE_COUNT; ++i) lead.note_to_sample[i] = static_cast<uint8_t>(i % 3);
    lead.volume_envelope_flags = 7;
    lead.volume_point_count = 2;
    lead.volume_envelope[1] = {16, 256};
    lead.panning_envelope_flags = 1;
    // Twelve points are the most an envelope may have, and 11 is the last of them;
    // DamagedFilesAreRefused tries 13 on the volume envelope.
    lead.panning_point_count = 12;
    lead.panning_loop_end = 11;
    lead.panning_envelope[11] = {300, 128};
    lead.volume_fadeout = 0x1234;
    lead.samples.assign(3, default_sample());
    lead.samples[0].c2spd = 130;
    lead.samples[0].transpose = -12;
    // Five 16-bit samples take 10 bytes, the first entry of RICH_SAMPLE_DATA. The third sample's
    // length of 3 is the second entry, and the empty sample between them has none.
    lead.samples[0].length = 5;
    lead.samples[0].loop_start = 1;
    lead.samples[0].loop_end = 4;
    lead.samples[0].flags = SAMPLE_16BIT | SAMPLE_SIGNED | SAMPLE_LOOP | SAMPLE_BIDI | SAMPLE_XM;
    lead.samples[0].name = strdup("Wide");
    lead.samples[1].length = 0;
    lead.samples[1].name = strdup("Empty");
    lead.samples[2].length = 3;
    lead.samples[2].volume = 64;
    lead.samples[2].panning = 10;
    lead.samples[2].flags = SAMPLE_DELTA | SAMPLE_SIGNED;
    m.instruments[1].name = text("Silent");
    m.pattern_rows = {64, 32};
    // Two channels give each pattern two slots: pattern 0 plays tracks 0 and 1, and pattern 1
    // plays track 2 on both channels. The row counts of the tracks below match these patterns, 64
    // and 32.
    m.patterns = {0, 1, 2, 2};
    m.tracks.push_back(note_track(48, 64));
    m.tracks.push_back(note_track(50, 64));
    m.tracks.push_back(note_track(52, 32));
    return m;
}

const std::vector<std::vector<uint8_t>> RICH_SAMPLE_DATA = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                                            {11, 12, 13}};

// The writer's bytes followed by the sample data, as the converter lays them out.
std::vector<uint8_t> uni_bytes(const Module& m, const std::vector<std::vector<uint8_t>>& samples) {
    // The sample data goes straight after what write_uni wrote, and the final position is the size
    // of the whole file.
    FilePtr file(std::tmpfile());
    EXPECT_TRUE(write_uni(file.get(), m));
    for (const auto& data : samples) std::fwrite(data.data(), 1, data.size(), file.get());
    std::fflush(file.get());
    std::vector<uint8_t> bytes(static_cast<std::size_t>(std::ftell(file.get())));
    std::rewind(file.get());
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
    return bytes;
}

class Uni : public ::testing::Test {
  protected:
    void SetUp() override {
        // The loader list is shared by the whole program. With only the UNI loader in it, no other
        // loader can claim the altered files and change the error a test expects.
        unregister_all_loaders();
        register_loader(loader_uni);
    }
    void TearDown() override { unregister_all_loaders(); }

    // Returns null when the file is refused, with the reason in last_error. Each module that does
    // load must also pass the record check. The earlier loads are cleared, so store shows only the
    // latest file.
    ModulePtr load(const std::vector<uint8_t>& bytes) {
        store.loads.clear();
        FilePtr file = open_bytes(bytes);
        ModulePtr module = load_module_from_file(file.get());
        if (module != nullptr) {
            EXPECT_EQ(module_violation(*module), "");
        }
        return module;
    }

    RecordingStore store;
};

TEST_F(Uni, WrittenModuleReadsBackTheSame) {
    const Module m = rich_module();
    ModulePtr back = load(uni_bytes(m, RICH_SAMPLE_DATA));
    ASSERT_NE(back, nullptr) << last_error;
    EXPECT_EQ(module_dump(*back), module_dump(m));
    for (const SampleInfo& sample : back->instruments[0].samples)
        EXPECT_EQ(sample.seek_position, 0u);

    // A 16-bit sample takes twice its length, and the empty one takes nothing.
    ASSERT_EQ(store.loads.size(), 2u);
    EXPECT_EQ(store.loads[0].data, RICH_SAMPLE_DATA[0]);
    EXPECT_EQ(store.loads[1].data, RICH_SAMPLE_DATA[1]);
    EXPECT_EQ(back->instruments[0].samples[1].handle, -1);
}

// Pins the byte layout itself, which a round trip would not notice if writer and loader changed
// together. The file is written without sample data so that the last track ends it.
TEST_F(Uni, FileLayoutIsTheRecordDumped) {
    Module m = rich_module();
    m.comment.reset();
    m.format_name = text("");  // an empty text is stored like a null one
    const std::vector<uint8_t> bytes = uni_bytes(m, {});
    uint8_t head[MODULE_HEAD_SIZE];
    module_head_write(m, head);
    ASSERT_GT(bytes.size(), 310u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "UN04");
    EXPECT_TRUE(std::equal(head, head + MODULE_HEAD_SIZE, bytes.begin() + 4));
    // Each text is a 16-bit length and its characters without a closing zero. They start at 304,
    // after the 4 bytes of signature and the head.
    const std::vector<uint8_t> texts = ByteWriter().u16le(4).text("Rich").u16le(0).u16le(0).take();
    EXPECT_TRUE(std::equal(texts.begin(), texts.end(), bytes.begin() + 304));
    // The tables and the last track end the file: rows, slots, then length and bytes.
    const Track& last = m.tracks[2];
    std::vector<uint8_t> tail =
        ByteWriter().u16le(64).u16le(32).u16le(0).u16le(1).u16le(2).u16le(2).take();
    EXPECT_TRUE(std::search(bytes.begin(), bytes.end(), tail.begin(), tail.end()) != bytes.end());
    EXPECT_TRUE(std::equal(last.begin(), last.end(), bytes.end() - static_cast<long>(last.size())));

    ModulePtr back = load(bytes);
    ASSERT_NE(back, nullptr) << last_error;
    // A length of 0 does not tell an empty text from a null one, so both come back as null.
    EXPECT_EQ(back->format_name, nullptr);
    EXPECT_EQ(back->comment, nullptr);
}

// The writer notes the null track on standard output, once and without a line break, so the
// capture has to enclose the write. Loading must give a null track again, not a track of empty
// rows.
TEST_F(Uni, NullTrackIsStoredEmptyAndComesBackNull) {
    Module m = rich_module();
    m.tracks[1].clear();
    testing::internal::CaptureStdout();
    const std::vector<uint8_t> bytes = uni_bytes(m, RICH_SAMPLE_DATA);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NULL track");
    ModulePtr back = load(bytes);
    ASSERT_NE(back, nullptr) << last_error;
    EXPECT_TRUE(back->tracks[1].empty());
    EXPECT_EQ(module_dump(*back), module_dump(m));
}

// The signature must match in all four bytes, including case and version digits. A file too short
// to hold one gets the same error as a foreign one.
TEST_F(Uni, OtherSignaturesAreNotClaimed) {
    for (const char* signature : {"UN05", "un04", "UNI4", "MN04"}) {
        std::vector<uint8_t> bytes = uni_bytes(rich_module(), RICH_SAMPLE_DATA);
        std::memcpy(bytes.data(), signature, 4);
        EXPECT_EQ(load(bytes), nullptr) << signature;
        EXPECT_STREQ(last_error, "Unknown module format.");
    }
    EXPECT_EQ(load({'U', 'N', '0'}), nullptr);
    EXPECT_STREQ(last_error, "Unknown module format.");
}

// Where the sections of rich_module's file begin.
struct Layout {
    std::size_t tracks;   // the first track's length field
    std::size_t samples;  // the first sample byte
};

// Works back from the end of the file: the sample data takes the last 10 + 3 = 13 bytes, and
// before it lies each track with a 2-byte length field. The bytes must come from rich_module with
// RICH_SAMPLE_DATA.
Layout rich_layout(const std::vector<uint8_t>& bytes) {
    const Module m = rich_module();
    std::size_t track_bytes = 0;
    for (const Track& track : m.tracks) track_bytes += 2 + track.size();
    const std::size_t samples = bytes.size() - 13;
    return {samples - track_bytes, samples};
}

TEST_F(Uni, FileCutShortFailsWithTheSectionItEndsIn) {
    const std::vector<uint8_t> whole = uni_bytes(rich_module(), RICH_SAMPLE_DATA);
    const Layout layout = rich_layout(whole);
    // Starts at 4 so that the signature is whole and the UNI loader takes the file. A cut exactly
    // at layout.tracks leaves the header complete and fails on the first track; one exactly at
    // layout.samples still loads, without any sample bytes.
    for (std::size_t size = 4; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        ModulePtr m =
            load(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)));
        if (size >= layout.samples) {
            // The sample data is the store's to take; what is there is handed over.
            EXPECT_NE(m, nullptr) << last_error;
        } else {
            ASSERT_EQ(m, nullptr);
            EXPECT_STREQ(last_error,
                         size >= layout.tracks ? "Error loading track" : "Error loading header");
        }
    }
}

TEST_F(Uni, DamagedFilesAreRefused) {
    const std::vector<uint8_t> whole = uni_bytes(rich_module(), RICH_SAMPLE_DATA);
    const Layout layout = rich_layout(whole);
    const std::size_t first_track = layout.tracks + 2;  // after its length field
    // Four slots of two bytes lie directly before the tracks, and the two row counts before them,
    // so the second pattern's count is at layout.tracks - 10.
    const std::size_t slots = layout.tracks - 8;
    struct Case {
        const char* what;
        std::size_t offset;
        uint8_t value;
        const char* error;
    };
    // Each case changes one byte of a good file. A 1 in the high byte of the position count makes
    // 256 + 3 = 259. Position 2 and slot 3 are each one past the last valid number, with 2
    // patterns and 3 tracks. The envelope offset passes the three texts, each with its length
    // field, and then 98 bytes of the first instrument. Raising the second pattern from 32 to 63
    // rows fails only at the tracks, because track 2 holds just 32.
    const Case cases[] = {
        {"no channels", 4, 0, "Error loading header"},
        {"33 channels", 4, 33, "Error loading header"},
        {"259 positions", 6, 1, "Error loading header"},
        {"position past the patterns", 4 + 11 + 2, 2, "Error loading header"},
        {"13 envelope points", 304 + 6 + 2 + 17 + 2 + 18 + 98, 13, "Error loading header"},
        {"slot past the tracks", slots + 6, 3, "Error loading header"},
        {"unknown opcode", first_track + 1, 28, "Error loading track"},
        {"row longer than the track", first_track, 31, "Error loading track"},
        {"track ends before its length", first_track, 0, "Error loading track"},
        {"rows of the pattern", layout.tracks - 10, 63, "Error loading track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = whole;
        ASSERT_LT(c.offset, bytes.size());
        bytes[c.offset] = c.value;
        EXPECT_EQ(load(bytes), nullptr);
        EXPECT_STREQ(last_error, c.error);
    }
}

// Only a pattern's rows are read, so a track may hold more of them, never fewer; the record
// check and the loader agree.
TEST_F(Uni, ATrackMayHoldMoreRowsThanItsPatternNotFewer) {
    const std::vector<std::pair<uint16_t, bool>> cases = {
        {1, true}, {16, true}, {32, true}, {33, false}, {64, false}};
    for (const auto& [rows, loads] : cases) {
        SCOPED_TRACE(rows);
        Module m = rich_module();
        // Both slots of pattern 1 name track 2 with its 32 rows, so 32 is the last count that
        // loads and 33 the first that fails. Pattern 0 stays valid throughout.
        m.pattern_rows[1] = rows;  // its tracks hold 64 and 32 rows
        // The record in memory holds no sample handles; only its tracks are in question here.
        EXPECT_EQ(module_violation(m).rfind("rows of track", 0) == 0, !loads);
        // The writer takes the module even with too many rows, since uni_bytes expects success;
        // the refusal comes from the loader.
        ModulePtr back = load(uni_bytes(m, RICH_SAMPLE_DATA));
        EXPECT_EQ(back != nullptr, loads);
        EXPECT_STREQ(last_error, loads ? nullptr : "Error loading track");
    }
}

TEST_F(Uni, EveryWriteIsChecked) {
    FilePtr full(std::fopen("/dev/full", "wb"));
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    // Unbuffered, so that each function meets the failing write itself. A short text or track
    // would otherwise fit in the buffer and seem to be written.
    std::setvbuf(full.get(), nullptr, _IONBF, 0);
    EXPECT_FALSE(write_uni(full.get(), rich_module()));
    EXPECT_FALSE(write_text(full.get(), "x"));
    EXPECT_FALSE(write_track(full.get(), note_track(1, 1)));
}

}  // namespace
