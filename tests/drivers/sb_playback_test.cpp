// The whole chain in deterministic time, for every generation: a sample loaded through the
// driver layer plays on a voice while the timer service updates the driver 50 times a
// second; the WAV file the machine records must hold, frame for frame, one buffer of silence
// and then exactly what the mixer renders for the same voices, with no DMA underrun.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/dma.h"
#include "drivers/sb.h"
#include "modlib/error_texts.h"
#include "modlib/sample_info.h"
#include "sb_machine.h"
#include "sound/driver.h"
#include "sound/mixer.h"
#include "sound/timer.h"
#include "sound/voice.h"

namespace {

constexpr uint32_t SAMPLE_LENGTH = 20000;
constexpr uint16_t RING_BYTES = 4000;

// Bytes that never repeat in step with the ring, so stale data cannot pass for fresh.
std::vector<uint8_t> noise(size_t length) {
    std::vector<uint8_t> bytes(length);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245 + 12345;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

struct Wav {
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    std::vector<uint8_t> data;
};

Wav parse_wav(const std::vector<uint8_t>& file) {
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(file[at] | file[at + 1] << 8); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    Wav wav;
    if (file.size() < 44) return wav;
    wav.channels = u16(22);
    wav.rate = u32(24);
    wav.bits = u16(34);
    uint32_t size = std::min<uint32_t>(u32(40), static_cast<uint32_t>(file.size() - 44));
    wav.data.assign(file.begin() + 44, file.begin() + 44 + size);
    return wav;
}

// The voices as the test plays them, right after driver_play_start.
void start_voices(int16_t first, int16_t second) {
    voice_set_volume(0, 64);
    voice_set_panning(0, 200);
    voice_set_frequency(0, 12345);
    voice_play(0, first, 0, SAMPLE_LENGTH, 0, SAMPLE_LENGTH, SAMPLE_LOOP);
    voice_set_volume(1, 40);
    voice_set_panning(1, 30);
    voice_set_frequency(1, 8000);
    voice_play(1, second, 100, SAMPLE_LENGTH, 0, 0, 0);
}

// What the mixer alone renders for the same voices, `bytes` long.
std::vector<uint8_t> mixer_reference(SbMachine& pc, int16_t first, int16_t second, size_t bytes) {
    driver_play_start();
    start_voices(first, second);
    FarPtr buffer{dos_alloc(RING_BYTES), 0};
    std::vector<uint8_t> rendered;
    while (rendered.size() < bytes) {
        uint16_t written = mixer_render(buffer, RING_BYTES);
        const uint8_t* at = pc.machine().memory() + far_linear(buffer);
        rendered.insert(rendered.end(), at, at + written);
    }
    dos_free(buffer.segment);
    driver_play_stop();
    rendered.resize(bytes);
    return rendered;
}

struct Generation {
    const char* name;
    emu::CardKind kind;
    uint16_t mode;  // what the driver makes of stereo 16-bit at 44100 Hz
    uint16_t rate;
    int64_t ms;
};

std::string generation_name(const ::testing::TestParamInfo<Generation>& generation) {
    return generation.param.name;
}

// How far the card had played when the first update ran; the stream starts one lap later.
const FrameCapture* card_output = nullptr;
size_t bytes_at_first_update = 0;

void update_noting_the_first() {
    driver_update();
    if (bytes_at_first_update == 0) bytes_at_first_update = card_output->bytes.size();
}

class SbPlayback : public ::testing::TestWithParam<Generation> {};

TEST_P(SbPlayback, SinkHoldsExactlyTheMixersOutput) {
    TempDir dir;
    std::string wav_path = (dir.path() / "card.wav").string();
    const Generation& generation = GetParam();
    std::vector<uint8_t> played;
    {
        SbSetup setup;
        setup.kind = generation.kind;
        setup.sink = emu::SinkKind::wav;
        setup.wav_path = wav_path;
        SbMachine pc(setup);
        mixing_rate = 44100;
        mode_flags = MODE_STEREO | MODE_16BIT;
        dma_buffer_size = RING_BYTES;
        driver_register(&driver_sb);
        ASSERT_EQ(driver_init(), 1) << last_error;
        EXPECT_EQ(mode_flags, generation.mode);
        EXPECT_EQ(mixing_rate, generation.rate);
        std::vector<uint8_t> sample = noise(SAMPLE_LENGTH);
        int16_t first =
            driver_sample_load(pc.open_file(sample), SAMPLE_LENGTH, 0, SAMPLE_LENGTH, SAMPLE_LOOP);
        int16_t second = driver_sample_load(pc.open_file(sample), SAMPLE_LENGTH, 0, 0, 0);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        voice_count = 2;
        card_output = &pc.capture();
        bytes_at_first_update = 0;

        timer_install();
        int16_t slot = timer_alloc();
        timer_set_callback(slot, update_noting_the_first);
        timer_set_bpm(slot, 125);
        driver_play_start();
        start_voices(first, second);
        timer_enable(slot);
        pc.run_ms(generation.ms);
        timer_disable(slot);
        // What the card played up to now; stopping turns the speaker off before the reset.
        static_cast<void>(dma_remaining(sb_state().dma_channel));
        played = pc.capture().bytes;
        driver_play_stop();

        size_t frame_bytes = mixer_frame_bytes(mode_flags);
        size_t lead = (bytes_at_first_update / RING_BYTES + 1) * RING_BYTES;
        ASSERT_GT(played.size(), lead + size_t{mixing_rate} * frame_bytes);
        std::vector<uint8_t> reference = mixer_reference(pc, first, second, played.size() - lead);
        uint8_t silence = (mode_flags & MODE_16BIT) ? 0x00 : 0x80;
        EXPECT_TRUE(std::all_of(played.begin(), played.begin() + static_cast<ptrdiff_t>(lead),
                                [&](uint8_t b) { return b == silence; }));
        auto stream = played.begin() + static_cast<ptrdiff_t>(lead);
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), stream))
            << "first difference at byte "
            << std::mismatch(reference.begin(), reference.end(), stream).first - reference.begin();
        EXPECT_EQ(pc.machine().faults().dma_underrun_bytes, 0u);
        EXPECT_EQ(pc.machine().faults().dropped_irqs, 0u);
        driver_exit();
    }
    Wav wav = parse_wav(read_file(wav_path));
    EXPECT_EQ(wav.rate, generation.rate);
    EXPECT_EQ(wav.channels, (generation.mode & MODE_STEREO) ? 2 : 1);
    EXPECT_EQ(wav.bits, (generation.mode & MODE_16BIT) ? 16 : 8);
    ASSERT_GE(wav.data.size(), played.size());
    EXPECT_TRUE(std::equal(played.begin(), played.end(), wav.data.begin()));
}

const Generation GENERATIONS[] = {
    {"sb1", emu::CardKind::sb1, 0, 21739, 2000},
    {"sb2", emu::CardKind::sb2, 0, 21739, 2000},
    {"sb201", emu::CardKind::sb201, 0, 43478, 2000},
    {"sbpro", emu::CardKind::sbpro, MODE_STEREO, 21739, 2000},
    {"sb16", emu::CardKind::sb16, MODE_STEREO | MODE_16BIT, 44100, 2000},
    // Long enough for the 1.x's single-cycle block to end and be restarted by the handler.
    {"sb1_past_a_block", emu::CardKind::sb1, 0, 21739, 3500},
};

INSTANTIATE_TEST_SUITE_P(EveryGeneration, SbPlayback, ::testing::ValuesIn(GENERATIONS),
                         generation_name);

}  // namespace
