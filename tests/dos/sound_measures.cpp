/*
 * Finds where sounds begin in a recording, estimates pitch from zero crossings and turns amplitude
 * ratios into decibels; callers measure the stretch after each start.
 */
#include "sound_measures.h"

#include <algorithm>
#include <cmath>

namespace {

float level(const Recording& r, size_t i) {
    return std::max(std::fabs(r.left[i]), std::fabs(r.right[i]));
}

}  // namespace

std::vector<size_t> sound_starts(const Recording& r, float sound, size_t quiet_needed) {
    std::vector<size_t> starts;
    // Starting at the full count lets a sound at sample 0 be a start.
    size_t quiet = quiet_needed;
    for (size_t i = 0; i < r.left.size(); ++i) {
        if (level(r, i) < sound) {
            ++quiet;
            continue;
        }
        if (quiet >= quiet_needed) starts.push_back(i);
        quiet = 0;
    }
    return starts;
}

double pitch_of(const std::vector<float>& mono, uint32_t rate) {
    constexpr float HYSTERESIS = 0.002f;
    std::vector<double> crossings;
    bool below = false;
    for (size_t i = 1; i < mono.size(); ++i) {
        // Noise smaller than this around zero adds no crossings.
        if (mono[i] < -HYSTERESIS) below = true;
        if (below && mono[i - 1] < 0 && mono[i] >= 0) {
            // Samples -0.25 and 0.75 at 9 and 10 cross at 9.25.
            crossings.push_back(static_cast<double>(i - 1) + mono[i - 1] / (mono[i - 1] - mono[i]));
            below = false;
        }
    }
    if (crossings.size() < 3) return 0;
    return static_cast<double>(crossings.size() - 1) * rate /
           (crossings.back() - crossings.front());
}

double decibels(double ratio) {
    return 20.0 * std::log10(ratio);
}
