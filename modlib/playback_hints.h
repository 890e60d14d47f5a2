// What a faithful replay needs that the song record does not hold, filled by the loaders
// beside the Module. The record, its heads and the UNI bytes stay as they are; a song read
// from a UNI file has no hints and plays with these defaults.
#pragma once

#include <cstdint>
#include <vector>

struct AutoVibratoHint {
    uint8_t type = 0;  // 0 sine, 1 square, 2 ramp down, 3 ramp up
    uint8_t sweep = 0;
    uint8_t depth = 0;
    uint8_t rate = 0;
};

inline constexpr uint16_t NO_SONG_END = 0xFFFF;

struct PlaybackHints {
    uint8_t global_volume = 64;    // S3M: the header's global volume, 0..64
    bool fast_slides = false;      // S3M: volume slides on every tick, the first included
    uint16_t tracker_version = 0;  // S3M: the "created with" word, 0 when unknown
    // S3M: the position of the order list's end marker; the entries behind it are kept in
    // the record but are not part of the song.
    uint16_t song_end = NO_SONG_END;
    uint16_t restart_position = 0;              // XM: where a looping song starts again
    uint8_t ust_tempo = 0;                      // 15-instrument MOD: the tempo byte, 0 when none
    std::vector<AutoVibratoHint> auto_vibrato;  // XM: per instrument, empty elsewhere
    std::vector<uint8_t> pattern_speeds;        // 669: each pattern's ticks per row, else empty
};

// The hints of the load that is running; the pipeline clears them at its start.
[[nodiscard]] PlaybackHints& working_hints();
