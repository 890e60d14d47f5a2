// A track spelled out row by row, so a test can compare one row's operations.
#pragma once

#include <cstdint>
#include <vector>

#include "modlib/track.h"

using TrackRow = std::vector<uint8_t>;  // the row's operation bytes: opcode, argument, ...

// One entry per row the track encodes, repeated rows spelled out; none for a null track.
[[nodiscard]] std::vector<TrackRow> track_rows(const Track& track);
