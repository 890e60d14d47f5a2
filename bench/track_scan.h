// Track folding done the plain way: every track is compared with each kept track before it,
// and each fold rewrites the pattern table. The converter's hashed optimize_tracks must give
// exactly this result; the tests compare the two and the benchmark times both.
#pragma once

#include <vector>

#include "modlib/module.h"

inline void remap_track_by_scan(Module& m, uint16_t old_number, uint16_t new_number) {
    for (uint16_t& slot : m.patterns) {
        if (slot == old_number) slot = new_number;
    }
}

// The number of tracks removed.
inline unsigned optimize_tracks_by_scan(Module& m) {
    std::vector<Track> kept;
    unsigned removed = 0;
    for (std::size_t j = 0; j < m.track_count; ++j) {
        std::size_t k = 0;
        while (k < kept.size() && !tracks_equal(track_bytes(kept[k]), track_bytes(m.tracks[j])))
            ++k;
        remap_track_by_scan(m, static_cast<uint16_t>(j), static_cast<uint16_t>(k));
        if (k < kept.size()) {
            ++removed;
        } else {
            kept.push_back(std::move(m.tracks[j]));
        }
    }
    m.tracks = std::move(kept);
    m.track_count = static_cast<uint16_t>(m.tracks.size());
    return removed;
}
