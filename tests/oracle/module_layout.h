// How the module library lays a file's orders and channels out, against the file's own
// numbering that the oracles report. The S3M loader drops the order list's skip and end
// markers and numbers its channels by channel setting (all left channels first); libxmp and
// libopenmpt count orders as stored and libxmp keeps channels as the file numbers them.
// MOD and XM keep both as stored.
#pragma once

#include <cstdint>
#include <vector>

#include "oracle/module_format.h"
#include "oracle/tick_trace.h"

struct ModuleLayout {
    std::vector<int> position_of_order;  // stored order index → position index; empty: same
    std::vector<int> channel_source;     // module channel → file channel; empty: same
};

[[nodiscard]] ModuleLayout module_layout(const std::vector<uint8_t>& file, ModuleFormat format);

// The trace renumbered into the module library's orders and channels.
void apply_layout(const ModuleLayout& layout, TickTrace& trace);
