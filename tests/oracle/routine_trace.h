// The replay routine's trace of a module file, read back into the oracles' shape: the file
// loaded through the module pipeline, filled into a song view and traced without a card.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "oracle/tick_trace.h"

[[nodiscard]] std::optional<TickTrace> routine_trace(const std::vector<uint8_t>& file,
                                                     uint32_t max_ticks, std::string& error);
