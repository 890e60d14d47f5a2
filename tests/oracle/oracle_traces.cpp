#include "oracle/oracle_traces.h"

#include "oracle/openmpt_trace.h"
#include "oracle/xmp_trace.h"

std::optional<OracleTraces> oracle_traces(const std::vector<uint8_t>& file, ModuleFormat format,
                                          uint32_t max_ticks, std::string& error) {
    std::optional<TickTrace> xmp = xmp_tick_trace(file, format, max_ticks, error);
    if (!xmp) return std::nullopt;
    std::string openmpt_error;
    return OracleTraces{std::move(*xmp), openmpt_tick_trace(file, max_ticks, openmpt_error)};
}
