// The live device's view of the card: the band-limited resampler keeps a tone's level and
// phase (after its fixed delay) with little error when raising the rate, passes a constant
// level unchanged, and keeps a tone above the new Nyquist frequency out when lowering it.
#include "emu/chips/sound_blaster_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

struct Result {
    double signal_rms;
    double error_rms;
};

// Plays `seconds` of a tone of `hz` (0: a constant) at the card's `format`, resamples it to
// `output_rate` and compares the middle of the output with the tone the DAC played.
Result resample_tone(const emu::SbFormat& format, double hz, double amplitude, uint32_t output_rate,
                     double expected_gain) {
    emu::SbResampler resampler(output_rate);
    emu::VirtualTime first = emu::from_ms(7);
    resampler.stream_started(format, first);
    double card_rate = static_cast<double>(format.period_den) * emu::CRYSTAL_HZ /
                       static_cast<double>(format.period_num);
    auto frames = static_cast<size_t>(card_rate);  // one second
    std::vector<uint8_t> data;
    for (size_t n = 0; n < frames; ++n) {
        double value = hz == 0 ? amplitude
                               : amplitude * std::sin(2 * std::numbers::pi * hz *
                                                      static_cast<double>(n) / card_rate);
        auto sample = static_cast<int16_t>(std::lround(value));
        data.push_back(static_cast<uint8_t>(sample));
        data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
    resampler.stream_frames(data.data(), frames);

    Result result{0, 0};
    int64_t begin = output_rate / 5;  // from 0.2 s to 0.8 s, clear of both ends
    int64_t end = output_rate * 4 / 5;
    std::vector<int32_t> mix(2);
    for (int64_t k = begin; k < end; ++k) {
        emu::VirtualTime from = emu::time_of_cycle(k, output_rate);
        emu::VirtualTime to = emu::time_of_cycle(k + 1, output_rate);
        mix[0] = mix[1] = 0;
        resampler.mix(from, to, mix.data(), 1);
        double t = static_cast<double>(from - emu::SbResampler::DELAY - first) / emu::CRYSTAL_HZ;
        double wanted = expected_gain *
                        (hz == 0 ? amplitude : amplitude * std::sin(2 * std::numbers::pi * hz * t));
        result.signal_rms += wanted * wanted;
        result.error_rms += (mix[0] - wanted) * (mix[0] - wanted);
        EXPECT_EQ(mix[0], mix[1]);
    }
    auto count = static_cast<double>(end - begin);
    result.signal_rms = std::sqrt(result.signal_rms / count);
    result.error_rms = std::sqrt(result.error_rms / count);
    return result;
}

emu::SbFormat mono16(int64_t period_num, int64_t period_den) {
    emu::SbFormat format;
    format.channels = 1;
    format.bits = 16;
    format.period_num = period_num;
    format.period_den = period_den;
    return format;
}

TEST(SoundBlasterResampler, RaisingTheRateKeepsAToneClean) {
    // The Pro's and 2.00's 21739.13 Hz (time constant 210) to the device's 44100 Hz.
    Result tone = resample_tone(mono16(emu::CRYSTAL_HZ * 46, 1'000'000), 1000, 12000, 44100, 1);
    EXPECT_LT(20 * std::log10(tone.error_rms / tone.signal_rms), -70);
    Result high = resample_tone(mono16(emu::CRYSTAL_HZ * 46, 1'000'000), 8000, 12000, 48000, 1);
    EXPECT_LT(20 * std::log10(high.error_rms / high.signal_rms), -50);
}

TEST(SoundBlasterResampler, ConstantLevelPassesUnchanged) {
    Result level = resample_tone(mono16(emu::CRYSTAL_HZ, 22050), 0, -9000, 44100, 1);
    EXPECT_LT(level.error_rms, 1.0);
}

TEST(SoundBlasterResampler, LoweringTheRateKeepsOutWhatItCannotCarry) {
    // 20 kHz from a 16 at 45000 Hz cannot exist at 22050 Hz: it must not fold down to 2 kHz.
    Result folded = resample_tone(mono16(emu::CRYSTAL_HZ, 45000), 20000, 12000, 22050, 0);
    EXPECT_LT(folded.error_rms, 12000 * 0.01);
    Result kept = resample_tone(mono16(emu::CRYSTAL_HZ, 45000), 3000, 12000, 22050, 1);
    EXPECT_LT(20 * std::log10(kept.error_rms / kept.signal_rms), -65);
}

// Frames played while nobody listened keep their place in time: a resampler told to skip
// the first ones hears the rest exactly as one that was fed them all.
TEST(SoundBlasterResampler, SkippedFramesKeepTheirPlaceInTime) {
    const emu::SbFormat format = mono16(emu::CRYSTAL_HZ, 22050);
    constexpr size_t FRAMES = 22050;
    constexpr size_t SKIPPED = 5000;
    std::vector<uint8_t> data;
    for (size_t n = 0; n < FRAMES; ++n) {
        auto sample =
            static_cast<int16_t>(std::lround(9000 * std::sin(0.05 * static_cast<double>(n))));
        data.push_back(static_cast<uint8_t>(sample));
        data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
    emu::SbResampler heard(44100);
    emu::SbResampler late(44100);
    heard.stream_started(format, 0);
    late.stream_started(format, 0);
    heard.stream_frames(data.data(), FRAMES);
    late.stream_skipped(SKIPPED);
    late.stream_frames(data.data() + SKIPPED * 2, FRAMES - SKIPPED);

    const emu::VirtualTime delay = emu::SbResampler::DELAY;
    auto output_at = [&](emu::SbResampler& resampler, double seconds) {
        const emu::VirtualTime from =
            delay + static_cast<emu::VirtualTime>(seconds * emu::CRYSTAL_HZ);
        int32_t mix[2] = {0, 0};
        resampler.mix(from, from + emu::CRYSTAL_HZ / 44100, mix, 1);
        return mix[0];
    };
    for (double seconds : {0.5, 0.6, 0.75, 0.9}) {
        const int32_t expected = output_at(heard, seconds);
        EXPECT_NE(expected, 0);
        EXPECT_EQ(output_at(late, seconds), expected) << seconds << " s";
    }
}

}  // namespace
