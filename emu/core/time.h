// Virtual time: ticks of the PC's 14.31818 MHz crystal since the machine started. Every
// clock of the machine is a whole or rational fraction of it: the 8254 counts every 12th
// tick, so timer deadlines are exact, and nothing drifts over a long run.
#pragma once

#include <cstdint>
#include <limits>

namespace emu {

using VirtualTime = int64_t;

inline constexpr int64_t CRYSTAL_HZ = 14318180;
inline constexpr int64_t TICKS_PER_PIT_CLOCK = 12;
inline constexpr VirtualTime NEVER = std::numeric_limits<int64_t>::max();

__extension__ using Int128 = __int128;

// floor(value × numerator / denominator) without overflow, for converting between clocks.
[[nodiscard]] constexpr int64_t scale(int64_t value, int64_t numerator, int64_t denominator) {
    Int128 product = static_cast<Int128>(value) * numerator;
    Int128 quotient = product / denominator;
    if (product % denominator != 0 && (product < 0) != (denominator < 0)) --quotient;
    return static_cast<int64_t>(quotient);
}

// The first crystal tick at or after the moment `count` cycles of a `hz` clock have passed.
[[nodiscard]] constexpr VirtualTime time_of_cycle(int64_t count, int64_t hz) {
    return -scale(-count, CRYSTAL_HZ, hz);
}

[[nodiscard]] constexpr VirtualTime from_ns(int64_t ns) {
    return scale(ns, CRYSTAL_HZ, 1'000'000'000);
}
[[nodiscard]] constexpr VirtualTime from_us(int64_t us) {
    return scale(us, CRYSTAL_HZ, 1'000'000);
}
[[nodiscard]] constexpr VirtualTime from_ms(int64_t ms) {
    return scale(ms, CRYSTAL_HZ, 1'000);
}
[[nodiscard]] constexpr int64_t to_ns(VirtualTime t) {
    return scale(t, 1'000'000'000, CRYSTAL_HZ);
}
[[nodiscard]] constexpr double to_seconds(VirtualTime t) {
    return static_cast<double>(t) / static_cast<double>(CRYSTAL_HZ);
}

// The 8254 input clock (1 193 181.67 Hz) that was current at `t`.
[[nodiscard]] constexpr int64_t pit_clock_at(VirtualTime t) {
    return t / TICKS_PER_PIT_CLOCK;
}
[[nodiscard]] constexpr VirtualTime time_of_pit_clock(int64_t clock) {
    return clock * TICKS_PER_PIT_CLOCK;
}

}  // namespace emu
