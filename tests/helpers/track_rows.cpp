/*
 * Expands a packed track into one entry per row.
 */
#include "helpers/track_rows.h"

std::vector<TrackRow> track_rows(const Track& track) {
    std::vector<TrackRow> rows;
    // The low five bits are the row's size with this byte included, the top three its extra
    // repeats: 0x43 is a 3-byte row played three times.
    for (std::size_t at = 0; at < track.size() && (track[at] & 31) != 0; at += track[at] & 31) {
        const std::size_t end = at + (track[at] & 31);
        if (end > track.size()) break;
        const TrackRow row(track.begin() + static_cast<std::ptrdiff_t>(at + 1),
                           track.begin() + static_cast<std::ptrdiff_t>(end));
        rows.insert(rows.end(), (track[at] >> 5) + 1u, row);
    }
    return rows;
}
