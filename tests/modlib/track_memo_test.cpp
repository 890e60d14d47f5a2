#include "modlib/track_memo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Cells = std::vector<uint8_t>;

// Tracks as a loader keeps them: each one asked for is stored as the next track number.
class Memo : public ::testing::Test {
  protected:
    // The track for `cells`; `made` is the track a conversion would give.
    Track track_for(const Cells& cells, const Track& made) {
        const auto number = static_cast<uint32_t>(tracks.size());
        Track track = memo.track_for(cells, number, tracks, [&] {
            ++conversions;
            return made;
        });
        tracks.push_back(track);
        return track;
    }

    // A distinct made-up track for the i-th set of cells.
    static Track track_number(uint32_t i) {
        return {1, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0};
    }

    TrackMemo memo;
    std::vector<Track> tracks;
    int conversions = 0;
};

// Distinct cells of lengths around and between the 8-byte words they are hashed by, told
// apart by their last two bytes.
Cells cells_number(uint32_t i) {
    Cells cells(5 + i % 70, static_cast<uint8_t>(i * 7));
    cells[cells.size() - 2] = static_cast<uint8_t>(i);
    cells.back() = static_cast<uint8_t>(i >> 8);
    return cells;
}

TEST_F(Memo, EqualCellsAreFoundAgainAfterTheTableGrew) {
    constexpr uint32_t COUNT = 3000;  // far more than the table's first slots
    for (uint32_t i = 0; i < COUNT; ++i) {
        ASSERT_EQ(track_for(cells_number(i), track_number(i)), track_number(i)) << i;
    }
    ASSERT_EQ(conversions, int{COUNT});
    for (uint32_t i = 0; i < COUNT; ++i) {
        EXPECT_EQ(track_for(cells_number(i), Track{9, 0}), track_number(i)) << i;
    }
    EXPECT_EQ(conversions, int{COUNT});
}

TEST_F(Memo, CellsDifferingInAnyByteOrInLengthAreNeverConfused) {
    // Same length, one byte apart: the last byte of a 13-byte tail, the first, a middle one;
    // and cells that only grow by a zero byte, which a zero-filled tail word would not show.
    const Cells base = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    std::vector<Cells> all = {base};
    for (const std::size_t at : {std::size_t{12}, std::size_t{0}, std::size_t{7}}) {
        for (int value = 0; value < 256; value += 15) {
            Cells changed = base;
            changed[at] = static_cast<uint8_t>(value);
            if (changed != base) all.push_back(changed);
        }
    }
    Cells longer = base;
    for (int grown = 0; grown < 11; ++grown) {
        longer.push_back(0);
        all.push_back(longer);
    }
    all.push_back({0});
    all.push_back({0, 0, 0, 0, 0, 0, 0, 0});

    for (uint32_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(track_for(all[i], track_number(i)), track_number(i)) << i;
    }
    EXPECT_EQ(conversions, static_cast<int>(all.size()));
    for (uint32_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(track_for(all[i], Track{9, 0}), track_number(i)) << i;
    }
}

TEST_F(Memo, AFailedConversionIsNotRemembered) {
    const Cells cells = {4, 5, 6};
    EXPECT_TRUE(track_for(cells, Track{}).empty());
    EXPECT_EQ(track_for(cells, track_number(1)), track_number(1));
    EXPECT_EQ(track_for(cells, Track{9, 0}), track_number(1));
    EXPECT_EQ(conversions, 2);
}

TEST_F(Memo, ClearForgetsEveryCells) {
    for (uint32_t i = 0; i < 300; ++i) (void)track_for(cells_number(i), track_number(i));
    memo.clear();
    tracks.clear();
    conversions = 0;
    // The tracks remembered before are gone: a look-up must not reach for them.
    for (uint32_t i = 0; i < 300; ++i) {
        EXPECT_EQ(track_for(cells_number(i), track_number(i + 1000)), track_number(i + 1000));
    }
    EXPECT_EQ(conversions, 300);
    EXPECT_EQ(track_for(cells_number(7), Track{9, 0}), track_number(1007));
}

}  // namespace
