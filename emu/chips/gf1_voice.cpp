#include "emu/chips/gf1_voice.h"

#include <algorithm>

namespace emu {

namespace {

// Ramp rate bits 7-6: the ramp steps once every 1, 8, 64 or 512 updates.
constexpr uint16_t RAMP_DIVIDERS[4] = {1, 8, 64, 512};

}  // namespace

int32_t Gf1Voice::sample(const Gf1Memory& memory) const {
    uint32_t address = position >> GF1_FRACTION_BITS;
    int32_t fraction = static_cast<int32_t>(position & ((1u << GF1_FRACTION_BITS) - 1));
    uint32_t next = (address + 1) & GF1_ADDRESS_MASK;
    bool wide = (control & GF1_16BIT) != 0;
    int32_t here = wide ? memory.sample16(address) : memory.sample8(address);
    int32_t there = wide ? memory.sample16(next) : memory.sample8(next);
    return here + (((there - here) * fraction) >> GF1_FRACTION_BITS);
}

void Gf1Voice::advance() {
    if (running()) move_position();
    if (ramping()) step_ramp();
}

void Gf1Voice::move_position() {
    int64_t step = frequency >> 1;
    int64_t here = position;
    if (control & GF1_BACKWARDS) {
        here -= step;
        position = static_cast<uint32_t>(here) & GF1_POSITION_MASK;
        if (here <= static_cast<int64_t>(start)) wave_boundary(start - here, false);
    } else {
        here += step;
        position = static_cast<uint32_t>(here) & GF1_POSITION_MASK;
        if (here >= static_cast<int64_t>(end)) wave_boundary(here - end, true);
    }
}

// At the end (or at the start when going backwards), reached once the position is at or past
// it: raise the wave IRQ if enabled, then loop, carry on past it (rollover), or stop there.
// A voice that stops is held at the boundary, where the driver keeps silence.
void Gf1Voice::wave_boundary(int64_t overshoot, bool forward) {
    if (control & GF1_IRQ_ENABLE) wave_irq = true;
    int64_t low = std::min(start, end);
    int64_t high = std::max(start, end);
    if (control & GF1_LOOP) {
        int64_t target;
        if (control & GF1_BIDIRECTIONAL) {
            control ^= GF1_BACKWARDS;
            target = forward ? high - overshoot : low + overshoot;
        } else {
            target = forward ? low + overshoot : high - overshoot;
        }
        // An overshoot longer than the loop itself lands on the far end of the loop.
        position = static_cast<uint32_t>(std::clamp(target, low, high));
        return;
    }
    if (ramp_control & GF1_ROLLOVER) return;
    control |= GF1_STOPPED;
    position = forward ? end : start;
}

void Gf1Voice::step_ramp() {
    if (++ramp_wait < RAMP_DIVIDERS[ramp_rate >> 6]) return;
    ramp_wait = 0;
    int32_t step = ramp_rate & 0x3F;
    int32_t low = ramp_start << 4;
    int32_t high = ramp_end << 4;
    int32_t level = volume;
    if (ramp_control & GF1_BACKWARDS) {
        level -= step;
        volume = static_cast<uint16_t>(std::clamp(level, 0, 4095));
        if (level <= low) ramp_boundary(low, false);
    } else {
        level += step;
        volume = static_cast<uint16_t>(std::clamp(level, 0, 4095));
        if (level >= high) ramp_boundary(high, true);
    }
}

// The ramp reached the volume it was heading for: IRQ if enabled, then loop (bouncing back
// or starting over) or stop at that volume.
void Gf1Voice::ramp_boundary(int32_t limit, bool upward) {
    if (ramp_control & GF1_IRQ_ENABLE) ramp_irq = true;
    if (ramp_control & GF1_LOOP) {
        if (ramp_control & GF1_BIDIRECTIONAL) {
            ramp_control ^= GF1_BACKWARDS;
            volume = static_cast<uint16_t>(limit);
        } else {
            volume = static_cast<uint16_t>(upward ? ramp_start << 4 : ramp_end << 4);
        }
        return;
    }
    ramp_control |= GF1_STOPPED;
    volume = static_cast<uint16_t>(limit);
}

}  // namespace emu
