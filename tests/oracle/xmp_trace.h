// libxmp as an oracle: plays a module one tick at a time and reads back, per tick, where the
// song stands and what each channel's voice was given, in the routine's trace units.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "oracle/module_format.h"
#include "oracle/tick_trace.h"

// The trace up to the tick on which libxmp would start the song again (or max_ticks);
// nothing, with the reason in error, when libxmp cannot load the file.
[[nodiscard]] std::optional<TickTrace> xmp_tick_trace(const std::vector<uint8_t>& file,
                                                      ModuleFormat format, uint32_t max_ticks,
                                                      std::string& error);
