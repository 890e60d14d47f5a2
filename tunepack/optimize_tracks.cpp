#include "tunepack/optimize_tracks.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "modlib/byte_hash.h"

namespace {

constexpr uint16_t NO_EARLIER_TRACK = 0xFFFF;

std::span<const uint8_t> bytes_of(const Track& track) {
    return {track.data(), track.size()};
}

// Shows the percentage of tracks done when it differs from the one shown last: a few
// hundred updates per file at most, instead of one per track.
class PercentageShown {
  public:
    explicit PercentageShown(std::FILE* out) : out_(out) {}
    void update(uint32_t done, uint32_t count) {
        const uint32_t percent = done * 100 / count;
        if (out_ == nullptr || percent == shown_) return;
        shown_ = percent;
        std::fprintf(out_, "\rOptimizing: %u%%", percent);
        std::fflush(out_);
    }

  private:
    std::FILE* out_;
    uint32_t shown_ = UINT32_MAX;
};

// Open addressing over the kept tracks, at most half the slots in use: each slot holds a
// kept track's index into the module's tracks, or NO_TRACK.
class KeptTracks {
  public:
    KeptTracks(const std::vector<Track>& tracks, std::size_t count)
        : tracks_(tracks), slots_(std::bit_ceil(2 * count + 1)) {}

    // The number of the kept track equal to tracks[j], which is kept as `number` when none is.
    uint16_t find_or_keep(uint32_t j, uint16_t number) {
        const std::span<const uint8_t> bytes = bytes_of(tracks_[j]);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash_bytes(bytes) & mask;; slot = (slot + 1) & mask) {
            Slot& entry = slots_[slot];
            if (entry.track == NO_TRACK) {
                entry = Slot{j, number};
                return number;
            }
            const Track& kept = tracks_[entry.track];
            if (kept.size() == bytes.size() &&
                std::memcmp(kept.data(), bytes.data(), bytes.size()) == 0)
                return entry.number;
        }
    }

  private:
    static constexpr uint32_t NO_TRACK = UINT32_MAX;
    struct Slot {
        uint32_t track = NO_TRACK;
        uint16_t number = 0;
    };
    const std::vector<Track>& tracks_;
    std::vector<Slot> slots_;
};

// For each track, the kept track it equals, or NO_EARLIER_TRACK when it is kept itself. Kept
// tracks are pairwise different, so a track equals at most one of them and a hash of the
// bytes finds it: the result is that of comparing with every kept track in turn.
std::vector<uint16_t> find_duplicates(const std::vector<Track>& tracks, PercentageShown& shown) {
    const auto count = static_cast<uint32_t>(tracks.size());
    std::vector<uint16_t> earlier(count, NO_EARLIER_TRACK);
    KeptTracks kept(tracks, count);
    uint16_t next_number = 0;
    for (uint32_t j = 0; j < count; ++j) {
        if (!tracks[j].empty()) {
            const uint16_t number = kept.find_or_keep(j, next_number);
            if (number != next_number) earlier[j] = number;
        }
        if (earlier[j] == NO_EARLIER_TRACK) ++next_number;
        shown.update(j, count);
    }
    return earlier;
}

}  // namespace

void optimize_tracks(Module& m, std::FILE* report, Progress progress) {
    const std::size_t count = std::min<std::size_t>(m.track_count, m.tracks.size());
    m.tracks.resize(count);
    std::vector<uint16_t> earlier;
    std::vector<uint16_t> renumber;
    std::vector<Track> kept;
    try {
        PercentageShown shown(progress == Progress::percentage ? report : nullptr);
        earlier = find_duplicates(m.tracks, shown);
        renumber.resize(count);
        kept.reserve(count);
    } catch (const std::bad_alloc&) {
        return;
    }
    unsigned removed = 0;
    for (std::size_t j = 0; j < count; ++j) {
        if (earlier[j] == NO_EARLIER_TRACK) {
            renumber[j] = static_cast<uint16_t>(kept.size());
            kept.push_back(std::move(m.tracks[j]));
        } else {
            renumber[j] = earlier[j];
            ++removed;
        }
    }
    if (report != nullptr) {
        std::fprintf(report, "%sOptimized : %u tracks\n",
                     progress == Progress::percentage ? "\r" : "", removed);
    }
    // A slot naming no track (a damaged file) is left as it is, as a plain scan leaves it.
    for (uint16_t& slot : m.patterns) {
        if (slot < count) slot = renumber[slot];
    }
    m.tracks = std::move(kept);
    m.track_count = static_cast<uint16_t>(m.tracks.size());
}
