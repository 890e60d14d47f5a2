// The song's tracks in conventional memory, so that songs larger than the 64 KiB of near
// data play: the file's track section as stored (each track behind its u16 length), read in
// one piece, and an index of where each track's bytes start. The replay routine reaches a
// row through far_track_row, which copies the row's entry into near memory.
#pragma once

#include <cstdint>

#include "tuneplay/dos/file_cursor.h"

struct FarTracks {
    uint16_t data_segment;   // the track section; 0 when there is none
    uint16_t index_segment;  // per track the u32 offset of its bytes in the section
    uint16_t count;
};

// Reads `count` tracks at the cursor; each must be complete, well formed and exactly as
// long as its length says. False with last_error set ("Error loading track", or "Error
// allocating structure" when conventional memory runs out); nothing is then kept.
[[nodiscard]] bool far_tracks_load(FileCursor& cursor, uint16_t count, FarTracks& tracks);
void far_tracks_free(FarTracks& tracks);

// Rows the track encodes (0 for an empty one); the track must be below count.
[[nodiscard]] uint32_t far_track_rows(const FarTracks& tracks, uint16_t track);

// The tracks far_track_row reads: those of the song that plays.
void far_tracks_bind(const FarTracks* tracks);
// The song view's track_row: the entry covering `row`, valid until the next call, or null.
[[nodiscard]] const uint8_t* far_track_row(uint16_t track, uint16_t row);
