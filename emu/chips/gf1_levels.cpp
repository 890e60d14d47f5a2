/*
 * Computes the pan factors once, on the first call, and hands each caller the same table.
 */
#include "emu/chips/gf1_levels.h"

#include <cmath>
#include <numbers>

namespace emu {

namespace {

std::array<PanFactors, 16> build_pan_table() {
    std::array<PanFactors, 16> table{};
    constexpr double UNITY = 1 << GF1_PAN_BITS;
    for (int position = 0; position < 16; ++position) {
        // -1 at 0, 0 at 7, +1 at 15.
        double balance = position < 7 ? (position - 7) / 7.0 : (position - 7) / 8.0;
        // Turns the balance into 0 to 90 degrees, so the squares of both factors sum to one.
        // Position 7 gives 45 degrees, 23170 on each side.
        double angle = (balance + 1.0) * std::numbers::pi / 4.0;
        table[position] = PanFactors{static_cast<int32_t>(std::lround(std::cos(angle) * UNITY)),
                                     static_cast<int32_t>(std::lround(std::sin(angle) * UNITY))};
    }
    return table;
}

}  // namespace

const std::array<PanFactors, 16>& gf1_pan_table() {
    static const std::array<PanFactors, 16> table = build_pan_table();
    return table;
}

}  // namespace emu
