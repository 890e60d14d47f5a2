/*
 * Maps a channel's cells to the number of the track made from them, using a hash table with linear
 * probing. The cells are copied one after another into keys_ and found by offset, which stays
 * right when that vector moves. Single entries are never removed, so a probe may stop at the first
 * free slot, and keeping half the slots free makes sure there is one.
 */
#include "modlib/track_memo.h"

#include <cstring>
#include <new>

#include "modlib/byte_hash.h"

namespace {

constexpr std::size_t FIRST_SLOTS = 256;

}  // namespace

TrackMemo::Place TrackMemo::look_up(std::span<const uint8_t> cells) const {
    const uint64_t hash = hash_bytes(cells);
    if (slots_.empty()) return {hash, 0, NONE};
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Entry& entry = slots_[slot];
        if (entry.track == NONE) return {hash, slot, NONE};
        // Hash and size rule out most entries cheaply; only the byte comparison proves equality.
        if (entry.hash == hash && entry.key_size == cells.size() &&
            std::memcmp(keys_.data() + entry.key_at, cells.data(), cells.size()) == 0) {
            return {hash, slot, entry.track};
        }
    }
}

std::size_t TrackMemo::free_slot(uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    while (slots_[slot].track != NONE) slot = (slot + 1) & mask;
    return slot;
}

void TrackMemo::grow() {
    std::vector<Entry> old(slots_.empty() ? FIRST_SLOTS : slots_.size() * 2);
    // Swapping first lets free_slot search the new table. Entries need new places because the mask
    // is wider.
    old.swap(slots_);
    for (const Entry& entry : old) {
        if (entry.track != NONE) slots_[free_slot(entry.hash)] = entry;
    }
}

void TrackMemo::remember(const Place& place, std::span<const uint8_t> cells, uint32_t track) {
    try {
        std::size_t slot = place.slot;
        // With 256 slots the 129th entry doubles the table. The slot from look_up is then stale
        // and is searched again.
        if (2 * (used_ + 1) > slots_.size()) {
            grow();
            slot = free_slot(place.hash);
        }
        const auto key_at = static_cast<uint32_t>(keys_.size());
        keys_.insert(keys_.end(), cells.data(), cells.data() + cells.size());
        // Stored after the key bytes, so a failed insert leaves no entry pointing at missing
        // cells.
        slots_[slot] = Entry{place.hash, key_at, static_cast<uint32_t>(cells.size()), track};
        ++used_;
    } catch (const std::bad_alloc&) {
        // Later equal cells are converted again.
    }
}

void TrackMemo::clear() {
    slots_ = {};
    used_ = 0;
    keys_ = {};
}
