/*
 * Tests the track encoding and the functions that read it. A track is a run of entries closed by a
 * 0 byte; an entry starts with a byte holding its length in the low five bits and the number of
 * extra equal rows in the top three. TrackWriting sets up the shared writer, and its build()
 * drives it in the required order: reset, operations and end for each row, then finish. The
 * results are compared byte for byte or passed to the length, search and comparison functions.
 * TrackShape needs no writer, as it checks hand-made bytes.
 */
#include "modlib/track.h"

#include <gtest/gtest.h>

#include <functional>

#include "modlib/error_texts.h"

namespace {

class TrackWriting : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(track_writer_init()); }
    void TearDown() override { track_writer_free(); }

    // Builds a track whose row r gets the operations `row(r)` writes.
    static Track build(int rows, const std::function<void(int)>& row) {
        track_reset();
        for (int r = 0; r < rows; ++r) {
            row(r);
            // Called even when row(r) wrote nothing, because an empty row still counts as a row.
            track_end_row();
        }
        return track_finish();
    }
};

TEST_F(TrackWriting, SixtyFourEmptyRowsAreEightFullRepeatsAndATerminator) {
    const Track track = build(64, [](int) {});
    // 225 is 1 + 7 * 32: an entry of one byte, repeated seven more times. Eight such entries cover
    // 8 * 8 = 64 rows.
    EXPECT_EQ(track, Track({225, 225, 225, 225, 225, 225, 225, 225, 0}));
    EXPECT_EQ(track_length(track.data()), 9);
    EXPECT_EQ(track_row_count(track.data()), 64u);
}

TEST_F(TrackWriting, EffectZeroWithDataZeroWritesNothing) {
    const Track track = build(1, [](int) { track_put_pt_effect(0, 0); });
    EXPECT_EQ(track, Track({1, 0}));
}

TEST_F(TrackWriting, NineEqualRowsAreARepeatSevenEntryAndOneMore) {
    const Track track = build(9, [](int) { track_put_note(48); });
    // The repeat count has three bits and stops at 7, so the first entry covers eight rows and the
    // ninth needs its own.
    EXPECT_EQ(track, Track({3 | 7 << 5, OP_NOTE, 48, 3, OP_NOTE, 48, 0}));
}

TEST_F(TrackWriting, RowsDifferingOnlyInOrderStayApart) {
    const Track track = build(2, [](int r) {
        if (r == 0) {
            track_put_note(1);
            track_put_instrument(2);
        } else {
            track_put_instrument(2);
            track_put_note(1);
        }
    });
    EXPECT_EQ(track, Track({5, OP_NOTE, 1, OP_INSTRUMENT, 2, 5, OP_INSTRUMENT, 2, OP_NOTE, 1, 0}));
}

TEST_F(TrackWriting, FirstRowIsNeverFoldedIntoTheEmptyStart) {
    const Track track = build(2, [](int) {});
    // Two rows give one entry with one repeat, 33. Had the first row been counted as a repeat of
    // the blank start, the byte would say two repeats, one row too many.
    EXPECT_EQ(track, Track({1 | 1 << 5, 0}));
}

TEST_F(TrackWriting, WriterGrowsForLongTracks) {
    // 64 distinct rows of 10 operation bytes each: far beyond the first 128 bytes.
    const Track track = build(64, [](int r) {
        track_put_note(static_cast<uint8_t>(r));
        track_put_instrument(1);
        track_put_pt_effect(0xC, 64);
        track_put_pt_effect(0xA, 1);
        track_put_pt_effect(0xF, 6);
    });
    // Each entry is 10 operation bytes plus its head byte, and the terminator adds one: 64 * 11 +
    // 1 = 705.
    EXPECT_EQ(track.size(), 64u * 11 + 1);
    EXPECT_EQ(track_length(track.data()), track.size());
    EXPECT_TRUE(track_is_well_formed(track.data(), track.size()));
}

TEST_F(TrackWriting, BufferStopsGrowingAtItsSixteenBitLimit) {
    // Far more distinct rows than 64 KiB can hold: nothing is written past the buffer, and a
    // track that lost bytes is not handed out half-encoded.
    last_error = nullptr;
    // At 11 bytes a row, 8000 rows would need 88001 bytes with the terminator. The note and
    // instrument bytes together hold the row number, so no rows fold and bring that down.
    const Track track = build(8000, [](int r) {
        track_put_note(static_cast<uint8_t>(r));
        track_put_instrument(static_cast<uint8_t>(r >> 8));
        track_put_pt_effect(0xC, static_cast<uint8_t>(r >> 4));
        track_put_pt_effect(0xA, 1);
        track_put_pt_effect(0xF, 6);
    });
    EXPECT_TRUE(track.empty());
    EXPECT_STREQ(last_error, "Error allocating structure");
    // A failed track must not block the writer: after the next reset it encodes normally.
    EXPECT_EQ(build(2, [](int) {}), Track({1 | 1 << 5, 0}));
}

TEST_F(TrackWriting, FindRowAndReadOperations) {
    const Track empty = build(64, [](int) {});
    // Rows 0 to 7 share the first one-byte entry, so row 8 is found one byte further on. Row 64 is
    // past the last row and gives null.
    EXPECT_EQ(track_find_row(empty.data(), 8), empty.data() + 1);
    EXPECT_EQ(track_find_row(empty.data(), 63), empty.data() + 7);
    EXPECT_EQ(track_find_row(empty.data(), 64), nullptr);
    EXPECT_EQ(track_find_row(nullptr, 0), nullptr);

    const Track notes = build(3, [](int r) {
        if (r == 2) track_put_pt_effect(0xF, 6);
    });
    const uint8_t* row = track_find_row(notes.data(), 2);
    ASSERT_NE(row, nullptr);
    // row_begin selects the row that the following calls read, since row_next_byte takes no
    // pointer. Its result here is 3: length 3, no repeats.
    EXPECT_EQ(row_begin(row), 3);
    EXPECT_EQ(row_next_byte(), OP_PT_EFFECT_F);
    row_skip_arguments(OP_PT_EFFECT_F);
    // Past the row's last operation the reader gives 0, and goes on doing so when asked again.
    EXPECT_EQ(row_next_byte(), 0);
    EXPECT_EQ(row_next_byte(), 0);
}

TEST_F(TrackWriting, Equality) {
    const Track a = build(4, [](int r) { track_put_note(static_cast<uint8_t>(r)); });
    const Track longer = build(5, [](int r) { track_put_note(static_cast<uint8_t>(r)); });
    EXPECT_TRUE(tracks_equal(a.data(), a.data()));
    EXPECT_FALSE(tracks_equal(a.data(), nullptr));
    // A null track equals nothing, not even another null, whereas bytes_equal with a count of 0 is
    // true without any bytes to compare.
    EXPECT_FALSE(tracks_equal(nullptr, nullptr));
    EXPECT_FALSE(tracks_equal(a.data(), longer.data()));
    EXPECT_TRUE(bytes_equal(nullptr, nullptr, 0));
}

TEST(TrackShape, MalformedBytesAreRecognised) {
    // A lone terminator is a valid track of no rows, but no bytes at all is not one, because the
    // terminator is missing.
    const std::vector<std::pair<Track, bool>> cases = {
        {{1, 0}, true},
        {{0}, true},
        {{}, false},
        {{1}, false},                   // no terminator
        {{5, OP_NOTE, 1, 0}, false},    // entry runs past the end
        {{3, 40, 1, 0}, false},         // unknown opcode
        {{2, OP_NOTE, 0}, false},       // argument outside its entry
        {{3, OP_NOTE, 1, 0, 9}, true},  // bytes after the terminator are not part of it
    };
    for (const auto& [bytes, good] : cases) {
        EXPECT_EQ(track_is_well_formed(bytes.data(), bytes.size()), good)
            << ::testing::PrintToString(bytes);
    }
}

}  // namespace
