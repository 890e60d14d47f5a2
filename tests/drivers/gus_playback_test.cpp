// End to end in deterministic time: samples uploaded through the driver play on the emulated
// GF1, and what reaches the machine's audio output is measured: pitch, level, pan, loops,
// the end of a one-shot sample and its restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "drivers/gus.h"
#include "gus_machine.h"
#include "modlib/sample_info.h"
#include "sound/driver.h"
#include "sound/timer.h"
#include "sound/voice.h"

namespace {

constexpr double OUTPUT_RATE = 44100.0;
constexpr int LEFT = 0;
constexpr int RIGHT = 1;

// The tone's frequency from its first and last rising zero crossings, each placed between
// two frames by linear interpolation.
double tone_frequency(const std::vector<double>& values) {
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (size_t i = 1; i < values.size(); ++i) {
        if (values[i - 1] < 0 && values[i] >= 0) {
            double at = static_cast<double>(i - 1) + values[i - 1] / (values[i - 1] - values[i]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) / (last - first) * OUTPUT_RATE;
}

double rms(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v * v;
    return values.empty() ? 0 : std::sqrt(sum / static_cast<double>(values.size()));
}

class GusPlayback : public ::testing::Test {
  protected:
    void start(uint8_t voices = 4) {
        driver_register(&driver_gus);
        voice_count = voices;
        ASSERT_EQ(driver_init(), 1);
    }

    int16_t load(const std::vector<uint8_t>& bytes, uint32_t length, uint32_t loop_start,
                 uint32_t loop_end, uint16_t flags) {
        int16_t file = pc.open_file(bytes);
        int16_t handle = driver_sample_load(file, length, loop_start, loop_end, flags);
        file_close(file);
        return handle;
    }

    // Lets `ms` milliseconds pass with an update every 20 ms, as the timer service does.
    void play_ms(int ms) {
        for (int done = 0; done < ms; done += 20) {
            driver_update();
            pc.run_ms(std::min(20, ms - done));
        }
    }

    // Frames written to the sink from here on.
    [[nodiscard]] size_t mark() { return pc.sink().frames(); }

    GusMachine pc;
};

struct PitchCase {
    uint8_t voices;
    uint32_t frequency;
    bool wide;
};

TEST_F(GusPlayback, PlaysAtTheRequestedFrequency) {
    const PitchCase cases[] = {
        {4, 22050, false}, {4, 11025, false},
        {4, 33075, true},  {28, 11025, false},  // the GF1 at 22050 Hz, resampled to the output rate
        {32, 19293, true},                      // 19293.75 Hz
    };
    constexpr double PERIOD = 100;  // samples
    std::vector<int> wave = sine(20000, PERIOD, 100);
    std::vector<int> wide_wave = sine(20000, PERIOD, 25000);
    for (const PitchCase& c : cases) {
        reset_gus_globals();
        start(c.voices);
        uint16_t flags = SAMPLE_SIGNED | SAMPLE_LOOP | (c.wide ? SAMPLE_16BIT : 0);
        int16_t handle = load(c.wide ? bytes16(wide_wave) : bytes8(wave), 20000, 0, 20000, flags);
        ASSERT_GE(handle, 0);
        driver_play_start();
        voice_set_frequency(1, c.frequency);
        voice_set_volume(1, 64);
        voice_play(1, handle, 0, 20000, 0, 20000, flags);
        size_t from = mark();
        play_ms(1000);
        double measured = tone_frequency(pc.sink().channel(LEFT, from + 500, 40000));
        double expected = c.frequency / PERIOD;
        EXPECT_NEAR(measured / expected, 1.0, 0.001)
            << int{c.voices} << " voices, " << c.frequency << " Hz: " << measured;
        driver_play_stop();
    }
}

TEST_F(GusPlayback, VolumeAndPanSetTheLevels) {
    start();
    int16_t handle =
        load(bytes8(sine(20000, 100, 100)), 20000, 0, 20000, SAMPLE_SIGNED | SAMPLE_LOOP);
    driver_play_start();
    voice_set_frequency(0, 22050);
    voice_play(0, handle, 0, 20000, 0, 20000, SAMPLE_SIGNED | SAMPLE_LOOP);

    struct Level {
        double left;
        double right;
    };
    auto measure = [&](uint8_t volume, uint8_t panning) {
        voice_set_volume(0, volume);
        voice_set_panning(0, panning);
        play_ms(40);  // the ramp settles
        size_t from = mark();
        play_ms(200);
        return Level{rms(pc.sink().channel(LEFT, from, 8000)),
                     rms(pc.sink().channel(RIGHT, from, 8000))};
    };
    // Volume 64 is GF1 volume 3968: a gain of 0.75; the sine's amplitude is 100 * 256.
    const double FULL = 100 * 256 * 0.75 / std::sqrt(2.0);

    Level left = measure(64, 0);
    EXPECT_NEAR(left.left / FULL, 1.0, 0.01);
    EXPECT_LT(left.right, 1.0);
    Level centre = measure(64, 127);  // pan position 7
    EXPECT_NEAR(centre.left / FULL, std::sqrt(0.5), 0.01);
    EXPECT_NEAR(centre.right / centre.left, 1.0, 0.001);
    Level right = measure(64, 255);
    EXPECT_NEAR(right.right / FULL, 1.0, 0.01);
    EXPECT_LT(right.left, 1.0);

    // The volume table is linear in amplitude: half the volume, half the level.
    EXPECT_NEAR(measure(32, 0).left / FULL, 0.5, 0.01);
    EXPECT_NEAR(measure(16, 0).left / FULL, 0.25, 0.01);
    EXPECT_LT(measure(0, 0).left, 1.0);
    EXPECT_NEAR(measure(200, 0).left / FULL, 1.0, 0.01);  // above 64 counts as 64
}

// A rising ramp over the whole 8-bit range: sample i holds i - 128, so the output shows
// which sample plays. At 44100 Hz with four voices (14 active) every frame moves exactly one
// sample.
std::vector<int> ramp() {
    std::vector<int> values;
    for (int i = 0; i < 256; ++i) values.push_back(i - 128);
    return values;
}

// The sample index each frame of the left channel played (pan left, full volume: 192 per
// sample step).
std::vector<int> played(const std::vector<double>& values) {
    std::vector<int> indices;
    for (double v : values) indices.push_back(static_cast<int>(std::lround(v / 192.0)) + 128);
    return indices;
}

TEST_F(GusPlayback, LoopsForwardAndBothWays) {
    struct Case {
        uint16_t flags;
        size_t period;
    };
    for (Case c : {Case{SAMPLE_LOOP, 128}, Case{SAMPLE_LOOP | SAMPLE_BIDI, 256}}) {
        reset_gus_globals();
        start();
        uint16_t flags = static_cast<uint16_t>(SAMPLE_SIGNED | c.flags);
        int16_t handle = load(bytes8(ramp()), 256, 64, 192, flags);
        driver_play_start();
        voice_set_frequency(0, 44100);
        voice_set_volume(0, 64);
        voice_set_panning(0, 0);
        voice_play(0, handle, 0, 256, 64, 192, flags);
        play_ms(100);
        std::vector<int> indices = played(pc.sink().channel(LEFT, mark() - 2000, 2000));

        // In the loop, and nowhere else, and over and over with the loop's period.
        EXPECT_EQ(*std::min_element(indices.begin(), indices.end()), 64) << c.flags;
        int top = *std::max_element(indices.begin(), indices.end());
        EXPECT_EQ(top, (c.flags & SAMPLE_BIDI) ? 192 : 191) << c.flags;
        for (size_t i = c.period; i < indices.size(); ++i)
            ASSERT_EQ(indices[i], indices[i - c.period]) << c.flags << " at " << i;
        // Forwards the playback only ever falls at the loop's end; both ways it never jumps.
        for (size_t i = 1; i < indices.size(); ++i) {
            int step = indices[i] - indices[i - 1];
            if (c.flags & SAMPLE_BIDI)
                ASSERT_EQ(std::abs(step), 1) << " at " << i;
            else
                ASSERT_TRUE(step == 1 || step == 64 - 191) << step << " at " << i;
        }
        driver_play_stop();
    }
}

// Indices of the frames whose left channel is not silent.
std::vector<size_t> sounding(const std::vector<double>& values) {
    std::vector<size_t> frames;
    for (size_t i = 0; i < values.size(); ++i)
        if (std::abs(values[i]) > 0.5) frames.push_back(i);
    return frames;
}

TEST_F(GusPlayback, OneShotStopsAtItsEndAndRestartsWhenKicked) {
    start();
    int16_t handle = load(bytes8(std::vector<int>(1000, 100)), 1000, 0, 0, SAMPLE_SIGNED);
    driver_play_start();
    voice_set_frequency(0, 44100);
    voice_set_volume(0, 64);
    voice_set_panning(0, 0);

    for (int round = 0; round < 2; ++round) {
        voice_play(0, handle, 0, 1000, 0, 0, SAMPLE_SIGNED);
        size_t from = mark();
        play_ms(100);
        std::vector<size_t> frames = sounding(pc.sink().channel(LEFT, from, 4410));
        ASSERT_FALSE(frames.empty()) << round;
        // One sample a frame: a thousand frames, less the few the volume ramp starts in, plus
        // the frame or two in which the stopped voice already holds its new first sample.
        size_t length = frames.back() - frames.front() + 1;
        EXPECT_LE(length, 1002u) << round;
        EXPECT_GE(length, 990u) << round;
        EXPECT_EQ(frames.size(), length) << round;
        EXPECT_FALSE(pc.gf1().voice(0).running()) << round;
    }
}

int updates_run = 0;
void counted_update() {
    ++updates_run;
    driver_update();
}

// The upload selects card registers too; the update in the timer interrupt must not land
// between a register's selection and its data.
TEST_F(GusPlayback, SamplesLoadWhileTheTimerInterruptUpdatesTheVoices) {
    start();
    int16_t tone =
        load(bytes8(sine(20000, 100, 100)), 20000, 0, 20000, SAMPLE_SIGNED | SAMPLE_LOOP);
    driver_play_start();
    voice_set_frequency(0, 22050);
    voice_set_volume(0, 64);
    voice_play(0, tone, 0, 20000, 0, 20000, SAMPLE_SIGNED | SAMPLE_LOOP);

    timer_install();
    int16_t slot = timer_alloc();
    timer_set_callback(slot, counted_update);
    timer_set_bpm(slot, 125);
    updates_run = 0;
    timer_enable(slot);
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < 100000; ++i) bytes.push_back(static_cast<uint8_t>(i * 13 ^ i >> 8));
    int16_t handle = load(bytes, 100000, 0, 0, SAMPLE_SIGNED);
    timer_exit();

    EXPECT_GE(updates_run, 5);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(pc.card_bytes(gus_state().sample_address[handle], 100000), bytes);
    EXPECT_EQ(pc.gf1().voice(0).frequency, 512);
    size_t from = mark();
    play_ms(100);
    EXPECT_NEAR(tone_frequency(pc.sink().channel(RIGHT, from, 4000)), 220.5, 0.5);  // even: right
}

// Two machines running the same program write the same frames.
std::vector<int16_t> bidirectional_run() {
    GusMachine pc;
    driver_register(&driver_gus);
    voice_count = 6;
    EXPECT_EQ(driver_init(), 1);
    const uint16_t flags = SAMPLE_SIGNED | SAMPLE_LOOP | SAMPLE_BIDI;
    int16_t file = pc.open_file(bytes8(sine(3000, 37, 90)));
    int16_t handle = driver_sample_load(file, 3000, 100, 2900, flags);
    file_close(file);
    driver_play_start();
    voice_set_frequency(2, 17000);
    voice_set_volume(2, 50);
    voice_play(2, handle, 0, 3000, 100, 2900, flags);
    for (int i = 0; i < 10; ++i) {
        driver_update();
        pc.run_ms(20);
    }
    return pc.sink().samples;
}

TEST(GusDeterministic, RunsRepeatBitForBit) {
    std::vector<int16_t> first = bidirectional_run();
    ASSERT_GT(first.size(), 8000u);
    EXPECT_GT(rms(std::vector<double>(first.end() - 8000, first.end())), 100.0);
    EXPECT_EQ(bidirectional_run(), first);
}

}  // namespace
