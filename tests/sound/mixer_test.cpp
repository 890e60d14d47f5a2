// The software mixer on the virtual PC: output levels and formats, voice stepping, ends and
// loops, 64 KiB windows and EMS pages, sample slots, and the faults it must not commit.
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "modlib/error_texts.h"
#include "modlib/sample_info.h"
#include "sound/driver.h"
#include "sound/ems.h"
#include "sound/mixer_tables.h"
#include "sound/sound_machine.h"
#include "sound/voice.h"

namespace {

constexpr uint16_t RATE = 44100;
constexpr uint32_t STEP_ONE = RATE;            // frequency of one sample per output frame
constexpr uint32_t STEP_ONE_AND_HALF = 66150;  // increment 1.5

std::vector<uint8_t> constant(size_t length, uint8_t value) {
    return std::vector<uint8_t>(length, value);
}

// Sample bytes that differ from their neighbours and from one 64 KiB window to the next.
std::vector<uint8_t> pattern(size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + i / 65536 * 5 + 1);
    return bytes;
}

// Which sample byte each output frame reads, frame by frame, as the mixer is meant to step a
// voice; nullopt once the voice has ended.
std::vector<std::optional<uint32_t>> reference_reads(uint32_t start, uint32_t size, bool loop,
                                                     uint32_t loop_start, uint32_t loop_end,
                                                     uint32_t increment, size_t frames) {
    std::vector<std::optional<uint32_t>> reads;
    uint64_t position = start;
    uint32_t fraction = 0;
    bool active = true;
    for (size_t i = 0; i < frames; ++i) {
        if (active && loop && position >= loop_end) position = loop_start;
        if (active && !loop && position >= size) active = false;
        reads.push_back(active ? std::optional<uint32_t>(static_cast<uint32_t>(position))
                               : std::nullopt);
        fraction += increment & 0xFFFF;
        position += (increment >> 16) + (fraction >> 16);
        fraction &= 0xFFFF;
    }
    return reads;
}

class Mixer : public ::testing::Test {
  protected:
    explicit Mixer(emu::MachineConfig config = without_ems(emu::test_config())) : pc(config) {}

    void start(uint16_t mode, uint8_t voices_in_use) {
        mixing_rate = RATE;
        mode_flags = mode;
        voice_count = voices_in_use;
        ASSERT_EQ(mixer_init(), 1);
        mixer_start();
        out = FarPtr{dos_alloc(OUT_BYTES), 0};
        ASSERT_NE(out.segment, 0);
    }

    int16_t load(const std::vector<uint8_t>& bytes, uint16_t flags = SAMPLE_SIGNED) {
        return mixer_sample_load(pc.open_file(bytes), static_cast<uint32_t>(bytes.size()), 0, 0,
                                 flags);
    }

    static void play(uint8_t voice, int16_t handle, uint32_t size, uint32_t frequency,
                     uint8_t volume = 64, uint8_t panning = 128) {
        voice_play(voice, handle, 0, size, 0, 0, 0);
        voice_set_frequency(voice, frequency);
        voice_set_volume(voice, volume);
        voice_set_panning(voice, panning);
    }

    // Renders `bytes` in pieces no larger than a ring-buffer stretch and returns them.
    std::vector<uint8_t> render(size_t bytes, uint16_t piece = 8000) {
        std::vector<uint8_t> all;
        while (all.size() < bytes) {
            size_t rest = bytes - all.size();
            uint16_t ask = static_cast<uint16_t>(rest < piece ? rest : piece);
            uint16_t written = mixer_render(out, ask);
            EXPECT_EQ(written, ask);
            std::vector<uint8_t> got = pc.bytes_at(out, written);
            all.insert(all.end(), got.begin(), got.end());
        }
        return all;
    }

    std::vector<int16_t> render_words(size_t words) {
        std::vector<uint8_t> bytes = render(words * 2);
        std::vector<int16_t> result(words);
        for (size_t i = 0; i < words; ++i) {
            result[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        }
        return result;
    }

    static constexpr uint32_t OUT_BYTES = 65535;
    SoundMachine pc;
    FarPtr out{0, 0};
};

// One voice of one at full volume: each word is the signed sample byte times 256.
int16_t full(uint8_t byte) {
    return static_cast<int16_t>(static_cast<int8_t>(byte) * 256);
}

TEST_F(Mixer, FourVoicesAtFullVolumeReachTheLimitWithoutWrapping) {
    start(MODE_16BIT, 4);
    int16_t low = load(constant(4000, 0x80));
    for (uint8_t v = 0; v < 4; ++v) play(v, low, 4000, 22050);
    for (int16_t word : render_words(1000)) ASSERT_EQ(word, -32768);

    int16_t high = load(constant(4000, 0x7F));
    for (uint8_t v = 0; v < 4; ++v) play(v, high, 4000, 22050);
    for (int16_t word : render_words(1000)) ASSERT_EQ(word, 4 * 127 * 64);
}

TEST_F(Mixer, EightBitOutputClampsTheLowestSumToZero) {
    start(0, 4);
    int16_t low = load(constant(4000, 0x80));
    for (uint8_t v = 0; v < 4; ++v) play(v, low, 4000, 22050);
    for (uint8_t byte : render(1000)) ASSERT_EQ(byte, 0);
}

// One voice of one, byte 64 at full volume: table entry 64 * 64 = 4096, output index 12288,
// 4096 * 332 >> 14 = 83 above silence.
TEST_F(Mixer, EightBitStereoGoesThroughTheOutputTable) {
    start(MODE_STEREO, 1);
    play(0, load(constant(1000, 0x40)), 1000, 22050, 64, 0);
    std::vector<uint8_t> bytes = render(200);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        ASSERT_EQ(bytes[i], 128 + 83);
        ASSERT_EQ(bytes[i + 1], 128);
    }
}

TEST_F(Mixer, VolumeZeroIsSilenceInEightBits) {
    start(0, 1);
    play(0, load(constant(1000, 0x70)), 1000, 22050, 0);
    for (uint8_t byte : render(500)) ASSERT_EQ(byte, 128);
}

TEST_F(Mixer, NonLoopingVoiceStopsExactlyAtItsSizeAndRestartsOnPlay) {
    start(MODE_16BIT, 1);
    std::vector<uint8_t> sample = pattern(100);
    int16_t handle = load(sample);
    play(0, handle, 100, STEP_ONE);
    std::vector<int16_t> words = render_words(150);
    for (size_t i = 0; i < 150; ++i) {
        ASSERT_EQ(words[i], i < 100 ? full(sample[i]) : 0) << i;
    }
    EXPECT_EQ(voices[0].active, 0);
    EXPECT_EQ(voices[0].position, 0u);

    voice_play(0, handle, 10, 100, 0, 0, 0);
    words = render_words(2);
    EXPECT_EQ(words[0], full(sample[10]));
    EXPECT_EQ(words[1], full(sample[11]));
}

TEST_F(Mixer, LoopingVoiceWrapsToLoopStartKeepingItsFraction) {
    start(MODE_16BIT, 1);
    std::vector<uint8_t> sample{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    int16_t handle = load(sample);
    voice_play(0, handle, 0, 10, 4, 10, SAMPLE_LOOP);
    voice_set_frequency(0, STEP_ONE_AND_HALF);
    voice_set_volume(0, 64);
    // 0, 1.5, 3, 4.5, 6, 7.5, 9, then 10.5 goes back to 4.5, 6, 7.5, 9, 10.5 -> 4.5 ...
    std::vector<uint32_t> reads{0, 1, 3, 4, 6, 7, 9, 4, 6, 7, 9, 4, 6};
    std::vector<int16_t> words = render_words(reads.size());
    for (size_t i = 0; i < reads.size(); ++i) ASSERT_EQ(words[i], full(sample[reads[i]])) << i;
    EXPECT_EQ(voices[0].active, 1);
    EXPECT_EQ(voices[0].fraction, 0x8000);
}

class LongSample : public Mixer, public ::testing::WithParamInterface<uint16_t> {};

// Longer than 64 KiB in conventional memory: every window is played, none stops early,
// at a whole step, at a step with a fraction, and at a step so large that one chunk's run
// reaches the end of its window; mono and stereo.
TEST_P(LongSample, PlaysThroughEveryWindow) {
    uint16_t mode = GetParam();
    bool stereo = (mode & MODE_STEREO) != 0;
    start(mode, 1);
    constexpr uint32_t LENGTH = 200000;
    std::vector<uint8_t> sample = pattern(LENGTH);
    int16_t handle = load(sample);
    for (uint32_t frequency : {STEP_ONE, 37789u, 40 * STEP_ONE + 123}) {
        SCOPED_TRACE(frequency);
        play(0, handle, LENGTH, frequency, 64, 255);
        uint32_t increment = static_cast<uint32_t>(uint64_t{frequency} * 65536 / RATE);
        size_t frames = LENGTH * 65536ull / increment + 500;
        auto reads = reference_reads(0, LENGTH, false, 0, 0, increment, frames);
        std::vector<int16_t> words = render_words(frames * (stereo ? 2 : 1));
        for (size_t i = 0; i < frames; ++i) {
            int16_t expected = reads[i] ? full(sample[*reads[i]]) : 0;
            if (stereo) {
                ASSERT_EQ(words[2 * i], 0) << i;  // panned full right
                ASSERT_EQ(words[2 * i + 1], expected) << i;
            } else {
                ASSERT_EQ(words[i], expected) << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, LongSample,
                         ::testing::Values(uint16_t{MODE_16BIT},
                                           uint16_t{MODE_16BIT | MODE_STEREO}));

TEST_F(Mixer, PanningAndIncrementFollowTheWorkedValues) {
    start(MODE_16BIT | MODE_STEREO, 2);
    int16_t handle = load(constant(100, 0x40));
    play(0, handle, 100, 12000, 64, 128);
    play(1, handle, 100, 12000, 64, 200);
    (void)render(4);
    EXPECT_EQ(voices[0].increment, 17832u);
    EXPECT_EQ(voices[0].left_table, volume_table(31));
    EXPECT_EQ(voices[0].right_table, volume_table(32));
    EXPECT_EQ(voices[1].left_table, volume_table(13));
    EXPECT_EQ(voices[1].right_table, volume_table(50));
}

TEST_F(Mixer, RendersOnlyWholeFrames) {
    struct Case {
        uint16_t mode;
        uint16_t ask;
        uint16_t written;
    };
    for (Case c : {Case{MODE_16BIT | MODE_STEREO, 4003, 4000}, Case{MODE_16BIT, 4001, 4000},
                   Case{MODE_STEREO, 4001, 4000}, Case{0, 4001, 4001}, Case{MODE_16BIT, 1, 0}}) {
        SCOPED_TRACE(c.mode);
        start(c.mode, 1);
        for (uint32_t i = 0; i < 8; ++i) far_write8(far_add(out, c.written + i), 0xEE);
        EXPECT_EQ(mixer_render(out, c.ask), c.written);
        EXPECT_EQ(pc.bytes_at(far_add(out, c.written), 8), constant(8, 0xEE));
        mixer_exit();
    }
}

TEST_F(Mixer, TheHundredAndSixtyFirstSampleFindsNoSlot) {
    start(MODE_16BIT, 1);
    std::vector<uint8_t> tiny = constant(16, 1);
    for (int16_t i = 0; i < MIXER_SLOT_COUNT; ++i) ASSERT_EQ(load(tiny), i);
    last_error = nullptr;
    EXPECT_EQ(load(tiny), -1);
    EXPECT_STREQ(last_error, "Out of sample-handles");
    mixer_sample_unload(42);
    EXPECT_EQ(load(tiny), 42);
}

TEST_F(Mixer, SampleLargerThanMemoryIsRefusedAndLeavesTheSlotFree) {
    start(MODE_16BIT, 1);
    last_error = nullptr;
    EXPECT_EQ(load(constant(700000, 1)), -1);
    EXPECT_STREQ(last_error, "Sample too big, out of memory");
    EXPECT_EQ(load(constant(16, 1)), 0);
}

TEST_F(Mixer, VoiceOfAnUnloadedSampleStops) {
    start(MODE_16BIT, 1);
    int16_t handle = load(constant(1000, 0x10));
    play(0, handle, 1000, STEP_ONE);
    (void)render(20);
    mixer_sample_unload(handle);
    for (int16_t word : render_words(10)) EXPECT_EQ(word, 0);
    EXPECT_EQ(voices[0].active, 0);
}

// The end is handled before the empty window stops it: a voice that stood at its end when
// its sample went is reset as any ended voice is.
TEST_F(Mixer, VoiceOfAnUnloadedSampleAtItsEndIsReset) {
    start(MODE_16BIT, 1);
    int16_t handle = load(constant(10, 0x10));
    play(0, handle, 10, STEP_ONE_AND_HALF);
    (void)render_words(7);  // the seventh frame reads byte 9
    ASSERT_EQ(voices[0].active, 1);
    ASSERT_EQ(voices[0].position, 10u);
    ASSERT_EQ(voices[0].fraction, 0x8000);
    mixer_sample_unload(handle);
    for (int16_t word : render_words(10)) EXPECT_EQ(word, 0);
    EXPECT_EQ(voices[0].active, 0);
    EXPECT_EQ(voices[0].position, 0u);
    EXPECT_EQ(voices[0].fraction, 0);
}

// A voice too slow to move stays silent where it is, and plays on from there when it gets
// a usable frequency.
TEST_F(Mixer, VoiceWithoutIncrementIsSilentAndKeepsItsPlace) {
    start(MODE_16BIT, 1);
    std::vector<uint8_t> sample = pattern(1000);
    int16_t handle = load(sample);
    play(0, handle, 1000, STEP_ONE);
    (void)render_words(5);
    for (uint32_t slow : {0u, 0u + RATE / 65536}) {
        voice_set_frequency(0, slow);
        for (int16_t word : render_words(100)) ASSERT_EQ(word, 0);
        EXPECT_EQ(voices[0].position, 5u);
        EXPECT_EQ(voices[0].active, 1);
    }
    voice_set_frequency(0, STEP_ONE);
    EXPECT_EQ(render_words(1)[0], full(sample[5]));
}

TEST_F(Mixer, VolumeAboveSixtyFourIsFullVolume) {
    start(MODE_16BIT, 1);
    play(0, load(constant(100, 0x40)), 100, STEP_ONE, 200);
    for (int16_t word : render_words(50)) ASSERT_EQ(word, full(0x40));
}

// Positions and loop points past the loaded sample, or a loop that cannot run, never make
// the mixer read outside the sample: it plays what lies inside and then stops. The block
// after the sample holds a marker that must never be heard.
class MixerBounds : public Mixer {
  protected:
    void SetUp() override {
        start(MODE_16BIT, 1);
        sample = pattern(100);
        for (uint8_t& byte : sample) byte &= 0x3F;
        handle = load(sample);
        uint16_t marker = dos_alloc(4096);
        for (uint32_t i = 0; i < 4096; ++i)
            far_write8(
                FarPtr{static_cast<uint16_t>(marker + i / 16), static_cast<uint16_t>(i % 16)},
                0x7F);
    }

    // The sample indices the voice played, -1 where it was silent.
    std::vector<int> played(size_t frames) {
        std::vector<int16_t> words = render_words(frames);
        std::vector<int> indices;
        for (int16_t word : words) {
            EXPECT_NE(word, full(0x7F)) << "read past the sample";
            int index = -1;
            for (size_t i = 0; i < sample.size() && word != 0; ++i) {
                if (full(sample[i]) == word) index = static_cast<int>(i);
            }
            indices.push_back(index);
        }
        return indices;
    }

    std::vector<uint8_t> sample;
    int16_t handle = -1;
};

std::vector<int> run(int from, int to) {
    std::vector<int> indices;
    for (int i = from; i < to; ++i) indices.push_back(i);
    return indices;
}

std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(MixerBounds, SizePastTheSampleEndsAtTheSample) {
    voice_play(0, handle, 95, 1000, 0, 0, 0);
    voice_set_frequency(0, STEP_ONE);
    voice_set_volume(0, 64);
    EXPECT_EQ(played(8), join(run(95, 100), {-1, -1, -1}));
    EXPECT_EQ(voices[0].active, 0);
}

TEST_F(MixerBounds, StartPastTheSamplePlaysNothing) {
    voice_play(0, handle, 500, 1000, 0, 0, 0);
    voice_set_frequency(0, STEP_ONE);
    voice_set_volume(0, 64);
    EXPECT_EQ(played(3), (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(voices[0].active, 0);
}

TEST_F(MixerBounds, LoopEndPastTheSampleLoopsAtTheSampleEnd) {
    voice_play(0, handle, 96, 1000, 50, 1000, SAMPLE_LOOP);
    voice_set_frequency(0, STEP_ONE);
    voice_set_volume(0, 64);
    EXPECT_EQ(played(7), join(run(96, 100), run(50, 53)));
}

TEST_F(MixerBounds, InvertedLoopPlaysToItsEndAndStops) {
    voice_play(0, handle, 36, 100, 80, 40, SAMPLE_LOOP);
    voice_set_frequency(0, STEP_ONE);
    voice_set_volume(0, 64);
    EXPECT_EQ(played(6), join(run(36, 40), {-1, -1}));
    EXPECT_EQ(voices[0].active, 0);
}

TEST_F(MixerBounds, LoopStartPastTheSampleStopsAtTheSampleEnd) {
    voice_play(0, handle, 98, 300, 150, 200, SAMPLE_LOOP);
    voice_set_frequency(0, STEP_ONE);
    voice_set_volume(0, 64);
    EXPECT_EQ(played(4), join(run(98, 100), {-1, -1}));
    EXPECT_EQ(voices[0].active, 0);
}

class MixerEms : public Mixer {
  protected:
    MixerEms() : Mixer(emu::test_config()) {}
};

// A sample in EMS plays across its 16 KiB pages, and the page mapping that the main
// program had is back after every render.
TEST_F(MixerEms, SamplePlaysAcrossPagesAndTheMappingIsRestored) {
    ASSERT_EQ(ems_init(), 1);
    start(MODE_16BIT, 1);
    constexpr uint32_t LENGTH = 40000;
    std::vector<uint8_t> sample = pattern(LENGTH);
    uint16_t free_before = ems_free_pages();
    int16_t handle = load(sample);
    ASSERT_EQ(ems_free_pages(), free_before - 3);

    int16_t own = ems_alloc_pages(1);
    ASSERT_NE(own, -1);
    ems_map(own, 0, 0);
    far_write8(FarPtr{ems_page_frame, 0}, 0xA5);

    play(0, handle, LENGTH, 37789);
    uint32_t increment = static_cast<uint32_t>(uint64_t{37789} * 65536 / RATE);
    size_t frames = LENGTH * 65536ull / increment + 100;
    auto reads = reference_reads(0, LENGTH, false, 0, 0, increment, frames);
    std::vector<int16_t> words = render_words(frames);
    for (size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(words[i], reads[i] ? full(sample[*reads[i]]) : 0) << i;
    }
    EXPECT_EQ(far_read8(FarPtr{ems_page_frame, 0}), 0xA5);
}

TEST_F(MixerEms, RefusedEmsAllocationFallsBackToMemory) {
    ASSERT_EQ(ems_init(), 1);
    start(MODE_16BIT, 1);
    ASSERT_NE(ems_alloc_pages(static_cast<uint16_t>(ems_free_pages() - 1)), -1);
    std::vector<uint8_t> sample = pattern(20000);  // two pages, one left
    int16_t handle = load(sample);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(ems_free_pages(), 1);
    play(0, handle, static_cast<uint32_t>(sample.size()), STEP_ONE);
    std::vector<int16_t> words = render_words(3);
    EXPECT_EQ(words, (std::vector<int16_t>{full(sample[0]), full(sample[1]), full(sample[2])}));
}

}  // namespace
