// Equal cells make equal tracks. Songs repeat whole channels from pattern to pattern, so a
// loader that holds a pattern's cells channel by channel can give a channel a copy of the
// track made from the same cells before, instead of converting them once more.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "modlib/track.h"

class TrackMemo {
  public:
    // The track for one channel's `cells`, which becomes track number `number` of `tracks`: a
    // copy of the track made before from equal cells, or else what `convert` makes.
    template <class Convert>
    [[nodiscard]] Track track_for(std::span<const uint8_t> cells, uint32_t number,
                                  const std::vector<Track>& tracks, Convert convert) {
        const Place place = look_up(cells);
        if (place.track != NONE) return track_copy(tracks[place.track]);
        Track track = convert();
        if (!track.empty()) remember(place, cells, number);
        return track;
    }
    void clear();

  private:
    static constexpr uint32_t NONE = UINT32_MAX;
    struct Entry {
        uint64_t hash = 0;
        uint32_t key_at = 0;  // the cells' first byte in keys_
        uint32_t key_size = 0;
        uint32_t track = NONE;  // NONE: a free slot
    };
    // Where cells with this hash are, or would go.
    struct Place {
        uint64_t hash;
        std::size_t slot;  // meaningless while the table is empty
        uint32_t track;    // the track made from equal cells, or NONE
    };

    [[nodiscard]] Place look_up(std::span<const uint8_t> cells) const;
    // Running out of memory here only loses the shortcut.
    void remember(const Place& place, std::span<const uint8_t> cells, uint32_t track);
    [[nodiscard]] std::size_t free_slot(uint64_t hash) const;
    void grow();

    std::vector<Entry> slots_;  // a power of two of them, at most half in use
    std::size_t used_ = 0;
    std::vector<uint8_t> keys_;
};
