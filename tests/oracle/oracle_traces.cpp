/*
 * Traces one file with libxmp and libopenmpt and passes both traces through the same module
 * layout; only a libxmp failure fails the call.
 */
#include "oracle/oracle_traces.h"

#include "oracle/module_layout.h"
#include "oracle/openmpt_trace.h"
#include "oracle/xmp_trace.h"

std::optional<OracleTraces> oracle_traces(const std::vector<uint8_t>& file, ModuleFormat format,
                                          uint32_t max_ticks, std::string& error) {
    std::optional<TickTrace> xmp = xmp_tick_trace(file, format, max_ticks, error);
    if (!xmp) return std::nullopt;
    // Kept apart from the caller's error, since a file that libopenmpt refuses still yields a
    // result, with that trace left empty.
    std::string openmpt_error;
    std::optional<TickTrace> openmpt = openmpt_tick_trace(file, max_ticks, openmpt_error);
    const ModuleLayout layout = module_layout(file, format);
    apply_layout(layout, *xmp);
    if (openmpt) apply_layout(layout, *openmpt);
    return OracleTraces{std::move(*xmp), std::move(openmpt)};
}
