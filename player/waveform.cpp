#include "player/waveform.h"

namespace {

// Half a wave of the trackers' sine, 0..255 over positions 0..31.
constexpr uint8_t HALF_SINE[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                   224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                   212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// A quarter of a sine wave at 256 steps to the wave, 0..255 over positions 0..64.
constexpr uint8_t QUARTER_SINE[65] = {
    0,   6,   13,  19,  25,  31,  37,  44,  50,  56,  62,  68,  74,  80,  86,  92,  98,
    103, 109, 115, 120, 126, 131, 136, 142, 147, 152, 157, 162, 167, 171, 176, 180, 185,
    189, 193, 197, 201, 205, 208, 212, 215, 219, 222, 225, 228, 231, 233, 236, 238, 240,
    242, 244, 246, 247, 249, 250, 251, 252, 253, 254, 254, 255, 255, 255};

// Both resolutions draw the same shapes, negative through the second half of the wave;
// `ramp` and `sine` are the ramp's and the sine's size at the position within its half.
int16_t shaped(uint8_t wave, bool second_half, int16_t ramp, int16_t sine) {
    int16_t magnitude = 0;
    switch (wave & 3) {
        case WAVE_RAMP_DOWN:
            // Rises through the first half and falls back through the second, as the trackers'
            // ramp does once its sign is applied.
            magnitude = second_half ? static_cast<int16_t>(255 - ramp) : ramp;
            break;
        case WAVE_SQUARE:
            magnitude = 255;
            break;
        default:
            magnitude = sine;
            break;  // random plays as the sine
    }
    return second_half ? static_cast<int16_t>(-magnitude) : magnitude;
}

}  // namespace

int16_t waveform_value(uint8_t wave, uint8_t position) {
    position &= 63;
    return shaped(wave, position >= 32, static_cast<int16_t>((position & 31) * 8),
                  HALF_SINE[position & 31]);
}

int16_t fine_waveform_value(uint8_t wave, uint8_t position) {
    const uint8_t in_half = position & 127;
    return shaped(wave, position >= 128, static_cast<int16_t>(in_half * 2),
                  QUARTER_SINE[in_half <= 64 ? in_half : 128 - in_half]);
}
