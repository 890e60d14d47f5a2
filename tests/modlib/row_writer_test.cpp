/*
 * Compares two ways of encoding a track: collecting a row in a RowWriter, or sending each byte
 * straight to the track writer. Lists of Row values describe the operations, and
 * through_row_writer and byte_by_byte replay the same list through one path each. Both use the one
 * writer behind the track_ functions, so a track must be finished before the next is started. The
 * byte-by-byte result serves as the expected value.
 */
#include <gtest/gtest.h>

#include <vector>

#include "modlib/error_texts.h"
#include "modlib/track.h"

namespace {

// One operation of a row, as a loader would ask for it.
struct Op {
    enum Kind { note, instrument, pt_effect, opcode } kind;
    uint8_t a;
    // Notes and instruments use only `a`, so their initialisers can leave this out.
    uint8_t b = 0;
};
using Row = std::vector<Op>;

void put(const Op& op, RowWriter& row) {
    switch (op.kind) {
        case Op::note:
            return row.put_note(op.a);
        case Op::instrument:
            return row.put_instrument(op.a);
        case Op::pt_effect:
            return row.put_pt_effect(op.a, op.b);
        case Op::opcode:
            return row.put_opcode(op.a, op.b);
    }
}

// Must mirror put() case by case; if the two mapped a kind differently, the comparison would fail
// without any encoding error.
void put_byte_by_byte(const Op& op) {
    switch (op.kind) {
        case Op::note:
            return track_put_note(op.a);
        case Op::instrument:
            return track_put_instrument(op.a);
        case Op::pt_effect:
            return track_put_pt_effect(op.a, op.b);
        case Op::opcode:
            return track_put_opcode(op.a, op.b);
    }
}

Track through_row_writer(const std::vector<Row>& rows) {
    track_reset();
    for (const Row& ops : rows) {
        // Made anew for each row, so no operation of an earlier row can carry over into this one.
        RowWriter row;
        for (const Op& op : ops) put(op, row);
        track_end_row(row);
    }
    return track_finish();
}

Track byte_by_byte(const std::vector<Row>& rows) {
    track_reset();
    for (const Row& ops : rows) {
        for (const Op& op : ops) put_byte_by_byte(op);
        track_end_row();
    }
    return track_finish();
}

std::vector<Row> repeated(const Row& row, int times) {
    return std::vector<Row>(static_cast<std::size_t>(times), row);
}

std::vector<Row> operator+(std::vector<Row> a, const std::vector<Row>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Sets up the shared track writer before each test and frees it afterwards. A failed init is a
// fatal assertion in SetUp, so the test body does not run without a writer.
class RowWriting : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(track_writer_init()); }
    void TearDown() override { track_writer_free(); }
};

const Row NOTE = {{Op::note, 48}};
const Row NOTHING = {{Op::pt_effect, 0, 0}};  // effect 0 with data 0 writes no bytes
// Eight operations: as many bytes as a row written through a RowWriter may hold.
const Row FULL = {{Op::note, 1},
                  {Op::instrument, 2},
                  {Op::pt_effect, 0xC, 64},
                  {Op::pt_effect, 0, 7},
                  {Op::opcode, OP_XM_VOLUME_SLIDE, 3},
                  {Op::note, 97},
                  {Op::pt_effect, 0xF, 0},
                  {Op::opcode, OP_S3M_RETRIG, 0}};

TEST_F(RowWriting, RowsEncodeAsWhenWrittenByteByByte) {
    const Row other = {{Op::instrument, 2}, {Op::note, 48}};
    const Row note_twice = {{Op::note, 48}, {Op::note, 48}};
    // The cases aim at the folding of equal rows. An entry stands for at most eight rows, so nine
    // equal rows need two entries. NOTE after note_twice has the same first bytes but is shorter,
    // so a comparison that ignored the length would fold them wrongly.
    const struct {
        const char* name;
        std::vector<Row> rows;
    } cases[] = {
        {"one note", {NOTE}},
        {"empty rows, one written as nothing", repeated({}, 3) + repeated(NOTHING, 3)},
        {"nine equal rows pass the seven-repeat limit", repeated(NOTE, 9)},
        {"fifteen full rows", repeated(FULL, 15)},
        {"sixty-four empty rows", repeated({}, 64)},
        {"empty rows between notes", {NOTE, {}, {}, NOTE, NOTE, {}, NOTE}},
        {"a row that repeats a longer row's start", {note_twice, NOTE, NOTE, note_twice}},
        {"alternating rows", {NOTE, other, NOTE, other, FULL, other}},
        {"a note after eight empty rows", repeated({}, 8) + repeated(NOTE, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Track expected = byte_by_byte(c.rows);
        const Track written = through_row_writer(c.rows);
        // Two failed tracks would both be empty and compare equal, so success is required first.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(written, expected);
        EXPECT_EQ(track_row_count(written.data()), c.rows.size());
    }
}

TEST_F(RowWriting, TracksNearTheSixteenBitLimitEncodeAlikeOrFailAlike) {
    // Distinct rows of 17 bytes each: the writer grows over and over, and somewhere in this
    // range of row counts the 16-bit positions run out.
    const auto rows = [](int count) {
        std::vector<Row> all;
        for (int r = 0; r < count; ++r) {
            Row row = FULL;
            // The row number is spread over the note and instrument bytes. Neighbouring rows
            // therefore differ and cannot fold, which keeps the size at 17 bytes a row.
            row[0].a = static_cast<uint8_t>(r);
            row[1].a = static_cast<uint8_t>(r >> 8);
            all.push_back(row);
        }
        return all;
    };
    bool fitted = false;
    bool failed = false;
    // 3800 rows need 3800 * 17 + 1 = 64601 bytes and still fit, while 3856 would need 65553, more
    // than 16 bits can count. The range thus has lengths on both sides of the limit, as the two
    // flags checked at the end require.
    for (int count = 3800; count <= 3900; count += 4) {
        SCOPED_TRACE(count);
        // Cleared each round, so that the text checked below comes from this round's failure.
        last_error = nullptr;
        const Track expected = byte_by_byte(rows(count));
        const Track written = through_row_writer(rows(count));
        EXPECT_EQ(written, expected);
        if (written.empty()) {
            failed = true;
            EXPECT_STREQ(last_error, "Error allocating structure");
        } else {
            fitted = true;
            EXPECT_FALSE(failed) << "a longer track fitted after a shorter one failed";
            EXPECT_EQ(written.size(), count * 17u + 1);
            EXPECT_EQ(track_length(written.data()), written.size());
            EXPECT_TRUE(track_is_well_formed(written.data(), written.size()));
        }
    }
    EXPECT_TRUE(fitted);
    EXPECT_TRUE(failed);
    // A track that failed leaves the writer fit for the next one.
    EXPECT_EQ(through_row_writer({NOTE, NOTE}), Track({3 | 1 << 5, OP_NOTE, 48, 0}));
}

}  // namespace
