// The song's length as both players print it: long songs count every tick, however many
// minutes they run, and the figure is exact to the millisecond.
#include "tuneplay/song_length.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// `positions` positions of one empty pattern of `rows` rows on one channel.
struct EmptySong {
    std::array<uint8_t, 256> positions{};
    uint16_t pattern = 0;
    uint16_t rows;
    const uint8_t* track = nullptr;
    SongView view{};

    EmptySong(uint16_t position_count, uint16_t row_count, uint8_t speed, uint8_t tempo)
        : rows(row_count) {
        view.channel_count = 1;
        view.position_count = position_count;
        view.pattern_count = 1;
        view.track_count = 1;
        view.initial_speed = speed;
        view.initial_tempo = tempo;
        view.positions = positions.data();
        view.patterns = &pattern;
        view.pattern_rows = &rows;
        view.tracks = &track;
        view.hints = song_hints_default(position_count);
    }
};

struct LengthCase {
    uint16_t positions;
    uint16_t rows;
    uint8_t speed;
    uint8_t tempo;
    uint32_t expected_ms;
};

TEST(SongLength, CountsEveryTickOfLongSongs) {
    const LengthCase cases[] = {
        {256, 64, 6, 125, 256u * 64 * 6 * 20},  // 32:46, the most positions a song has
        {200, 256, 3, 32, 12000000},            // 3:20:00 at 78.125 ms a tick
        {200, 256, 31, 32, 78125000},           // stops at the routine's cap of PLAYER_MAX_TICKS
        {3, 64, 1, 255, 1882},                  // 192 ticks of 9.8039... ms, rounded down once
        {1, 1, 6, 125, 120},
    };
    for (const LengthCase& c : cases) {
        const EmptySong song(c.positions, c.rows, c.speed, c.tempo);
        EXPECT_EQ(song_length_ms(song.view), c.expected_ms)
            << c.positions << " positions of " << c.rows << " rows at speed " << int{c.speed}
            << ", tempo " << int{c.tempo};
    }
}

TEST(SongLength, IsZeroForASongWithoutPositions) {
    const EmptySong song(0, 64, 6, 125);
    EXPECT_EQ(song_length_ms(song.view), 0u);
}

}  // namespace
