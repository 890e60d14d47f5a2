// One playback through the whole chain, as the demo plays its effects: samples loaded
// through the driver layer, two voices, the timer service updating the driver 50 times a
// second, the card's DAC output captured; and what the mixer alone renders for the same
// voices, to compare it with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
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

namespace sb_playback {

constexpr uint32_t SAMPLE_LENGTH = 20000;

// Bytes that never repeat in step with the ring, so stale data cannot pass for fresh.
inline std::vector<uint8_t> noise(size_t length) {
    std::vector<uint8_t> bytes(length);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245 + 12345;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

// The voices as the test plays them, right after driver_play_start.
inline void start_voices(int16_t first, int16_t second) {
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
inline std::vector<uint8_t> mixer_reference(SbMachine& pc, int16_t first, int16_t second,
                                            size_t bytes) {
    driver_play_start();
    start_voices(first, second);
    constexpr uint16_t CHUNK = 4000;
    FarPtr buffer{dos_alloc(CHUNK), 0};
    std::vector<uint8_t> rendered;
    while (rendered.size() < bytes) {
        uint16_t written = mixer_render(buffer, CHUNK);
        const uint8_t* at = pc.machine().memory() + far_linear(buffer);
        rendered.insert(rendered.end(), at, at + written);
    }
    dos_free(buffer.segment);
    driver_play_stop();
    rendered.resize(bytes);
    return rendered;
}

// How far the card had played when the first update ran; the stream starts one lap later.
inline const DacCapture* card_output = nullptr;
inline size_t bytes_at_first_update = 0;

inline bool updates_meet = false;

inline void update_noting_the_first() {
    driver_update();
    if (bytes_at_first_update == 0) bytes_at_first_update = card_output->bytes.size();
    if (updates_meet) driver_update();
}

struct Setup {
    emu::CardKind kind = emu::CardKind::sb16;
    emu::TimeMode time = emu::TimeMode::deterministic;
    emu::SinkKind sink = emu::SinkKind::wav;
    std::string wav_path;
    uint16_t ring = 4000;  // as the demo has it
    // Each tick updates twice back to back, so the second finds the card where the first
    // left it (or a frame on at most).
    bool updates_meet = false;
    int64_t ms = 2000;
    uint32_t audio_rate = 44100;
    uint32_t latency_ms = 50;
    // Live time: the program's thread stops this long halfway, making no platform call, as
    // when the host gives its core to others...
    std::chrono::milliseconds hold_up{0};
    // ... or at the end, between switching the updates off and stopping the card.
    std::chrono::milliseconds hold_up_before_stop{0};
};

struct Result {
    uint16_t mode = 0;  // mode_flags and mixing_rate after driver_init
    uint16_t rate = 0;
    std::vector<uint8_t> played;  // every byte the DAC played
    size_t lead = 0;              // the silence before the mixed stream
    std::vector<uint8_t> reference;
    uint64_t underrun_bytes = 0;
    uint64_t dropped_irqs = 0;
    uint64_t starved_frames = 0;
};

// Plays for `setup.ms` and fills `result`; the machine is gone (its files complete) after.
inline void play(const Setup& setup, Result& result) {
    SbSetup machine_setup;
    machine_setup.kind = setup.kind;
    machine_setup.time = setup.time;
    machine_setup.sink = setup.sink;
    machine_setup.wav_path = setup.wav_path;
    machine_setup.audio_rate = setup.audio_rate;
    machine_setup.latency_ms = setup.latency_ms;
    SbMachine pc(machine_setup);
    mixing_rate = 44100;
    mode_flags = MODE_STEREO | MODE_16BIT;
    dma_buffer_size = setup.ring;
    driver_register(&driver_sb);
    ASSERT_EQ(driver_init(), 1) << last_error;
    result.mode = mode_flags;
    result.rate = mixing_rate;
    std::vector<uint8_t> sample = noise(SAMPLE_LENGTH);
    int16_t first =
        driver_sample_load(pc.open_file(sample), SAMPLE_LENGTH, 0, SAMPLE_LENGTH, SAMPLE_LOOP);
    int16_t second = driver_sample_load(pc.open_file(sample), SAMPLE_LENGTH, 0, 0, 0);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    voice_count = 2;
    card_output = &pc.capture();
    bytes_at_first_update = 0;
    updates_meet = setup.updates_meet;

    timer_install();
    int16_t slot = timer_alloc();
    timer_set_callback(slot, update_noting_the_first);
    timer_set_bpm(slot, 125);
    driver_play_start();
    start_voices(first, second);
    timer_enable(slot);
    pc.run_ms(setup.ms / 2);
    std::this_thread::sleep_for(setup.hold_up);
    pc.run_ms(setup.ms - setup.ms / 2);
    timer_disable(slot);
    std::this_thread::sleep_for(setup.hold_up_before_stop);
    // What the card played up to now; stopping turns the speaker off before the reset.
    (void)dma_remaining(sb_state().dma_channel);
    result.played = pc.capture().bytes;
    result.underrun_bytes = pc.machine().faults().dma_underrun_bytes;
    result.dropped_irqs = pc.machine().faults().dropped_irqs;
    result.starved_frames = pc.machine().faults().fifo_starved_frames.load();
    driver_play_stop();

    result.lead = (bytes_at_first_update / setup.ring + 1) * setup.ring;
    ASSERT_GT(result.played.size(), result.lead);
    result.reference = mixer_reference(pc, first, second, result.played.size() - result.lead);
    driver_exit();
}

// The DAC played silence first, then exactly the mixer's stream.
inline void expect_mixers_stream(const Result& result) {
    uint8_t silence = (result.mode & MODE_16BIT) ? 0x00 : 0x80;
    auto stream = result.played.begin() + static_cast<ptrdiff_t>(result.lead);
    EXPECT_TRUE(
        std::all_of(result.played.begin(), stream, [&](uint8_t b) { return b == silence; }));
    EXPECT_TRUE(std::equal(result.reference.begin(), result.reference.end(), stream))
        << "first difference at byte "
        << std::mismatch(result.reference.begin(), result.reference.end(), stream).first -
               result.reference.begin();
}

struct Wav {
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    std::vector<uint8_t> data;
};

inline Wav parse_wav(const std::vector<uint8_t>& file) {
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

// The file holds what the DAC played, in the card's format.
inline void expect_wav_of(const std::string& path, const Result& result) {
    Wav wav = parse_wav(read_file(path));
    EXPECT_EQ(wav.rate, result.rate);
    EXPECT_EQ(wav.channels, (result.mode & MODE_STEREO) ? 2 : 1);
    EXPECT_EQ(wav.bits, (result.mode & MODE_16BIT) ? 16 : 8);
    ASSERT_GE(wav.data.size(), result.played.size());
    EXPECT_TRUE(std::equal(result.played.begin(), result.played.end(), wav.data.begin()));
}

}  // namespace sb_playback
