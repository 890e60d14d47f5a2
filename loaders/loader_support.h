// Small steps shared by the loaders: numbers decoded from a block (modlib/byte_order.h),
// instruments of one sample each, and song positions brought in line with the patterns a
// file holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "modlib/byte_order.h"
#include "modlib/loader.h"

// An instrument that holds one sample, as in every format but XM.
[[nodiscard]] inline bool alloc_single_sample(Instrument& instrument) {
    instrument.sample_count = 1;
    return alloc_samples(instrument);
}

// Allocates the instruments and reads their records one after the other, each holding the
// name and sample of a one-sample instrument; `read_record(in, instrument)` is false when the
// file ends inside its record.
template <typename ReadRecord>
[[nodiscard]] bool load_single_sample_instruments(ByteReader& in, Module& m,
                                                  ReadRecord read_record) {
    if (!alloc_instruments()) return false;
    for (Instrument& instrument : m.instruments) {
        if (!alloc_single_sample(instrument)) return false;
        if (!read_record(in, instrument)) return fail_with(ERROR_LOADING_SAMPLEINFO);
    }
    return true;
}

// What the slots that dropped positions free hold afterwards.
enum class FreedSlots : uint8_t {
    zeroed,   // 0, as in a fresh record
    as_read,  // what the order list held there
};

// How a format's order list ends and what it marks.
struct OrderList {
    uint16_t list_end = 0;  // the order list's entries up to here move up behind the kept ones
    FreedSlots freed = FreedSlots::zeroed;
    uint16_t first_marker = MAX_POSITIONS;  // entries from here on are markers, not patterns
    uint16_t end_marker = MAX_POSITIONS;    // the marker that ends the song, where there is one
};

// Drops the used positions (the first position_count entries) that play no pattern the file
// has: entries at or above the pattern count, or at or above the list's first marker in
// formats whose lists hold markers. So every used position plays a real pattern. The kept
// ones stay in order at the front, and the order list's entries behind the used ones, up to
// the list's end, move up behind them. Returns how many kept positions stood before the first
// end marker, when the used ones hold one.
inline std::optional<uint16_t> drop_missing_positions(Module& m, const OrderList& list = {}) {
    const uint16_t limit = std::min(m.pattern_count, list.first_marker);
    const uint16_t used = m.position_count;
    std::optional<uint16_t> before_end;
    uint16_t kept = 0;
    for (uint16_t i = 0; i < used; ++i) {
        if (m.positions[i] == list.end_marker && !before_end) before_end = kept;
        if (m.positions[i] < limit) m.positions[kept++] = m.positions[i];
    }
    const uint16_t list_end = list.list_end;
    const uint16_t behind = list_end > used ? static_cast<uint16_t>(list_end - used) : 0;
    std::memmove(m.positions + kept, m.positions + used, behind);
    if (list.freed == FreedSlots::zeroed)
        std::fill(m.positions + kept + behind, m.positions + std::max(used, list_end), uint8_t{0});
    m.position_count = kept;
    return before_end;
}
