#include "player/waveform.h"

namespace {

// Half a wave of the trackers' sine, 0..255 over positions 0..31.
constexpr uint8_t HALF_SINE[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                   224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                   212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

}  // namespace

int16_t waveform_value(uint8_t wave, uint8_t position) {
    position &= 63;
    const bool second_half = position >= 32;
    int16_t magnitude = 0;
    switch (wave & 3) {
        case WAVE_RAMP_DOWN: {
            // Rises through the first half and falls back through the second, as the trackers'
            // ramp does once its sign is applied.
            const auto ramp = static_cast<int16_t>((position & 31) * 8);
            magnitude = second_half ? static_cast<int16_t>(255 - ramp) : ramp;
            break;
        }
        case WAVE_SQUARE:
            magnitude = 255;
            break;
        default:
            magnitude = HALF_SINE[position & 31];
            break;  // random plays as the sine
    }
    return second_half ? static_cast<int16_t>(-magnitude) : magnitude;
}
