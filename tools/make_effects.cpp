// Writes wavdemo's two sound effects into a folder: "b1.wav", a bell-like ding (8-bit,
// pure tone, struck and fading), and "b2.wav", a hollow organ-like tone (16-bit, odd
// harmonics, swelling in and out with a slow tremolo). Each has one steady pitch so that
// tests can measure it.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/wav_writer.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// The rates wavdemo plays them at first (keys 1 and 3), written into the headers so that
// other players give them the same pitch.
constexpr uint32_t DING_RATE = 12000;
constexpr uint32_t ORGAN_RATE = 10000;

// 0.6 s each at those rates; a 30-sample period is 400 Hz at 12000 Hz, 22 samples about
// 455 Hz at 10000 Hz. Neither period divides the stretch a Sound Blaster's ring buffer holds
// at the demo's rates, so a steady tone never leaves the ring exactly as it was the pass
// before, which the machine would count as a DMA underrun.
constexpr int DING_SAMPLES = 7200;
constexpr int DING_PERIOD = 30;
constexpr int ORGAN_SAMPLES = 6000;
constexpr int ORGAN_PERIOD = 22;
constexpr double TREMOLO_HZ = 5.5;

// Rises over `attack` samples, is `middle(i)` in between, and falls to 0 over the last
// `release` samples, so that neither end clicks.
template <typename Middle>
double envelope(int i, int count, int attack, int release, Middle middle) {
    double level = middle(i);
    if (i < attack) level *= static_cast<double>(i) / attack;
    if (i >= count - release) level *= static_cast<double>(count - i) / release;
    return level;
}

std::vector<int> ding() {
    std::vector<int> values;
    const double fall = std::log(0.25) / DING_SAMPLES;  // a quarter of the strike at the end
    for (int i = 0; i < DING_SAMPLES; ++i) {
        double level =
            envelope(i, DING_SAMPLES, 36, 120, [fall](int at) { return std::exp(fall * at); });
        double wave = std::sin(2 * PI * i / DING_PERIOD);
        values.push_back(128 + static_cast<int>(std::lround(110 * level * wave)));
    }
    return values;
}

std::vector<int> organ() {
    std::vector<int> values;
    for (int i = 0; i < ORGAN_SAMPLES; ++i) {
        double level = envelope(i, ORGAN_SAMPLES, 500, 1500, [](int at) {
            return 0.8 + 0.2 * std::sin(2 * PI * TREMOLO_HZ * at / ORGAN_RATE);
        });
        double x = 2 * PI * i / ORGAN_PERIOD;
        // With the third harmonic at a third, the wave still crosses zero twice a period.
        double wave = std::sin(x) + std::sin(3 * x) / 3;
        values.push_back(static_cast<int>(std::lround(20000 * level * wave)));
    }
    return values;
}

bool write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) std::fprintf(stderr, "make_effects: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_effects <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    WavFile b1;
    b1.rate = DING_RATE;
    b1.bits = 8;
    b1.data = wav_bytes8(ding());
    WavFile b2;
    b2.rate = ORGAN_RATE;
    b2.bits = 16;
    b2.data = wav_bytes16(organ());
    bool written =
        write(folder / "b1.wav", write_wav(b1)) && write(folder / "b2.wav", write_wav(b2));
    return written ? 0 : 1;
}
