// libopenmpt as an oracle for where the song stands: it renders exactly one tick of frames at
// a time and reads back order, pattern, row, speed and tempo after each. It gives no
// per-channel voice state, so its ticks carry no channels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "oracle/tick_trace.h"

// The trace up to the song's end as libopenmpt finds it (or max_ticks), with song_ms its own
// duration estimate; nothing, with the reason in error, when it cannot load the file.
[[nodiscard]] std::optional<TickTrace> openmpt_tick_trace(const std::vector<uint8_t>& file,
                                                          uint32_t max_ticks, std::string& error);
