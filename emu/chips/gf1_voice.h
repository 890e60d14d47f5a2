// One GF1 voice: its registers and what it does in each output sample. The position, loop
// start and loop end are 20.9 fixed point (a 20-bit address and 9 bits of fraction); every
// output sample moves the position by FC/1024 samples, i.e. by FC >> 1 in units of 1/512.
// The volume is a 12-bit logarithmic value that a ramp can move towards its start or end.
#pragma once

#include <cstdint>

#include "emu/chips/gf1_memory.h"

namespace emu {

// Bits of the voice control register (00h) and, with the same meaning, of the volume
// control register (0Dh), where bit 2 is "rollover" instead of 16-bit data.
inline constexpr uint8_t GF1_STOPPED = 0x01;
inline constexpr uint8_t GF1_STOP = 0x02;
inline constexpr uint8_t GF1_16BIT = 0x04;
inline constexpr uint8_t GF1_ROLLOVER = 0x04;
inline constexpr uint8_t GF1_LOOP = 0x08;
inline constexpr uint8_t GF1_BIDIRECTIONAL = 0x10;
inline constexpr uint8_t GF1_IRQ_ENABLE = 0x20;
inline constexpr uint8_t GF1_BACKWARDS = 0x40;
inline constexpr uint8_t GF1_IRQ_PENDING = 0x80;

inline constexpr uint32_t GF1_POSITION_MASK = 0x1FFFFFFF;  // 20.9 bits
inline constexpr int GF1_FRACTION_BITS = 9;

// A 20.9 address from its two 16-bit registers: high bits 12-0 are address bits 19-7, low
// bits 15-9 address bits 6-0 and bits 8-0 the fraction.
[[nodiscard]] constexpr uint32_t gf1_join_address(uint16_t high, uint16_t low) {
    return (static_cast<uint32_t>(high & 0x1FFF) << 16) | low;
}
[[nodiscard]] constexpr uint16_t gf1_address_high(uint32_t address) {
    return static_cast<uint16_t>(address >> 16) & 0x1FFF;
}
[[nodiscard]] constexpr uint16_t gf1_address_low(uint32_t address) {
    return static_cast<uint16_t>(address);
}

struct Gf1Voice {
    uint8_t control = GF1_STOPPED | GF1_STOP;  // without the pending bit
    bool wave_irq = false;
    uint16_t frequency = 0;
    uint32_t start = 0;  // 20.9
    uint32_t end = 0;    // 20.9
    uint32_t position = 0;
    uint8_t ramp_rate = 0;
    uint8_t ramp_start = 0;  // top 8 bits of the 12-bit volume
    uint8_t ramp_end = 0;
    uint8_t ramp_control = GF1_STOPPED | GF1_STOP;
    bool ramp_irq = false;
    uint16_t volume = 0;  // 12 bits
    uint8_t pan = 7;
    uint16_t ramp_wait = 0;  // updates since the ramp last stepped

    [[nodiscard]] bool running() const { return (control & (GF1_STOPPED | GF1_STOP)) == 0; }
    [[nodiscard]] bool ramping() const { return (ramp_control & (GF1_STOPPED | GF1_STOP)) == 0; }

    // The voice's current output, signed 16-bit range: linear interpolation between the
    // sample at the integer position and the one at the next higher address, weighted by the
    // 9-bit fraction. We interpolate at every step size and in both directions (the chip is
    // reported to interpolate always); a stopped voice still outputs its sample.
    [[nodiscard]] int32_t sample(const Gf1Memory& memory) const;

    // One output sample's worth of movement: position, then volume ramp.
    void advance();

    void stop_at_reset() {
        control = GF1_STOPPED | GF1_STOP;
        ramp_control = GF1_STOPPED | GF1_STOP;
        wave_irq = false;
        ramp_irq = false;
    }

  private:
    void move_position();
    void wave_boundary(int64_t overshoot, bool forward);
    void step_ramp();
    void ramp_boundary(int32_t limit, bool upward);
};

}  // namespace emu
