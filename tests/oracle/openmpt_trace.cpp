#include "oracle/openmpt_trace.h"

#include <libopenmpt/libopenmpt.h>

#include <memory>

// libopenmpt processes a tick when the first frame of it is asked for, and then renders the
// tick's length in its classic tempo mode, floor(rate * 5 / (2 * tempo)) frames, with the
// tempo as that tick left it. So one frame is read to start a tick, the position is read
// back, and the rest of the tick is rendered: the next read starts the next tick exactly.
// The frame within the row is not published; it is counted here, restarting at each row.

namespace {

constexpr int32_t OPENMPT_RATE = 8000;

struct ModuleFree {
    void operator()(openmpt_module* module) const noexcept { openmpt_module_destroy(module); }
};
using OpenmptModule = std::unique_ptr<openmpt_module, ModuleFree>;

size_t tick_frames(int32_t tempo) {
    return tempo > 0 ? static_cast<size_t>(OPENMPT_RATE) * 5 / (2 * static_cast<size_t>(tempo)) : 1;
}

TickRecord position_now(openmpt_module* module) {
    TickRecord tick;
    tick.order = openmpt_module_get_current_order(module);
    tick.pattern = openmpt_module_get_current_pattern(module);
    tick.row = openmpt_module_get_current_row(module);
    tick.speed = openmpt_module_get_current_speed(module);
    tick.tempo = openmpt_module_get_current_tempo(module);
    return tick;
}

// The frame counter goes on while order and row stay (more ticks of one row, a row delay)
// and restarts when either moves.
int next_frame(const TickTrace& trace, const TickRecord& tick) {
    if (trace.ticks.empty()) return 0;
    const TickRecord& last = trace.ticks.back();
    return last.order == tick.order && last.row == tick.row ? last.frame + 1 : 0;
}

}  // namespace

std::optional<TickTrace> openmpt_tick_trace(const std::vector<uint8_t>& file, uint32_t max_ticks,
                                            std::string& error) {
    int load_error = 0;
    OpenmptModule module(openmpt_module_create_from_memory2(
        file.data(), file.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, &load_error, nullptr, nullptr));
    if (!module) {
        error = "libopenmpt cannot load the file";
        return std::nullopt;
    }
    // The default fades out over a few ticks of the repeat; the trace ends with the song.
    (void)openmpt_module_ctl_set_text(module.get(), "play.at_end", "stop");
    TickTrace trace;
    trace.song_ms = openmpt_module_get_duration_seconds(module.get()) * 1000.0;
    std::vector<int16_t> frames(tick_frames(32));
    while (trace.ticks.size() < max_ticks) {
        if (openmpt_module_read_mono(module.get(), OPENMPT_RATE, 1, frames.data()) == 0) break;
        TickRecord tick = position_now(module.get());
        tick.frame = next_frame(trace, tick);
        const size_t rest = tick_frames(tick.tempo) - 1;
        if (rest > frames.size()) frames.resize(rest);
        trace.ticks.push_back(tick);
        if (rest > 0 &&
            openmpt_module_read_mono(module.get(), OPENMPT_RATE, rest, frames.data()) < rest) {
            break;
        }
    }
    return trace;
}
