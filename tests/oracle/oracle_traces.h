// Both oracles' traces of one module file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "oracle/module_format.h"
#include "oracle/trace_compare.h"

// Ticks after which a song that never ends is cut: over an hour at speed 6, tempo 125.
inline constexpr uint32_t ORACLE_MAX_TICKS = 200000;

// libxmp's trace and, when it loads the file too, libopenmpt's; nothing, with the reason in
// error, when libxmp cannot load it.
[[nodiscard]] std::optional<OracleTraces> oracle_traces(const std::vector<uint8_t>& file,
                                                        ModuleFormat format, uint32_t max_ticks,
                                                        std::string& error);
