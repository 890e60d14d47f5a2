// The invariants every successfully loaded Module satisfies, checked by the tests and the
// fuzz targets after each load.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "modlib/module.h"

// An empty text when the record is sound; otherwise what is wrong with it.
[[nodiscard]] std::string module_violation(const Module& module);

// The rules the check is made of, each naming the first place that breaks it, so that a
// loader refusing a file does so by the same rules.
[[nodiscard]] bool channel_count_in_range(const Module& module);
[[nodiscard]] bool position_count_in_range(const Module& module);
// The used position that names a pattern the record does not hold.
[[nodiscard]] std::optional<std::size_t> first_position_past_patterns(const Module& module);
// The pattern slot that names a track the record does not hold.
[[nodiscard]] std::optional<std::size_t> first_slot_past_tracks(const Module& module);
// The pattern slot whose track encodes fewer rows than the pattern plays; every named track
// must be in range and null or well-formed.
[[nodiscard]] std::optional<std::size_t> first_slot_short_of_rows(const Module& module);
