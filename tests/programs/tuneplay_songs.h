// Small songs of the three trackers for tuneplay's whole-program tests, some 20 s each (a
// render holds the card's latency and the timer's start beside the song, 0.2 s at most): every
// channel sounds a looped sine (a square wave's flat stretches would meet themselves a ring later
// and read as stale DMA data), with a tempo or speed change on the way so the length is the
// routine's to find.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/demo_songs.h"
#include "fixtures/mod_writer.h"
#include "fixtures/s3m_writer.h"
#include "fixtures/xm_writer.h"

// 8-bit signed; `flip` 0x80 makes it unsigned.
inline std::vector<uint8_t> sine_wave(uint8_t flip = 0) {
    std::vector<uint8_t> wave = demo_wave(DemoWave::SINE, 64);
    for (uint8_t& value : wave) value ^= flip;
    return wave;
}

// Eight channels, two patterns in three positions: 23.04 s at speed 6 and tempo 125.
inline std::vector<uint8_t> eight_channel_mod() {
    ModSong song;
    song.name = "eight";
    song.signature = "8CHN";
    song.channels = 8;
    song.song_length = 3;
    song.orders[1] = 1;
    for (int p = 0; p < 2; ++p) {
        song.patterns.emplace_back(8);
        for (uint32_t row = 0; row < 64; row += 8) {
            for (uint32_t channel = 0; channel < 8; ++channel) {
                song.patterns[p].at(row, channel) = ModCell{
                    protracker_period(static_cast<uint8_t>(48 + channel + p * 2)), 1, 0xC, 32};
            }
        }
    }
    song.samples = {{"sine", 32, 0, 64, 0, 32, sine_wave()}};
    return write_mod(song);
}

// One pattern played three times, speeding up to tempo 150 half way through the first
// time: 19.84 s.
inline std::vector<uint8_t> tempo_change_s3m() {
    S3mSong song;
    song.title = "tempo";
    song.orders = {0, 0, 0};
    S3mPattern pattern;
    for (uint8_t row = 0; row < 64; row += 4) {
        for (uint8_t channel = 0; channel < 4; ++channel) {
            pattern.entries.push_back(S3mEntry{
                row, channel, std::array<uint8_t, 2>{static_cast<uint8_t>(0x40 + channel), 1},
                uint8_t{40}, std::nullopt});
        }
    }
    pattern.entries.push_back(S3mEntry{32, 0, std::nullopt, std::nullopt,
                                       std::array<uint8_t, 2>{20, 150}});  // T: tempo 150
    song.patterns = {pattern};
    S3mInstrument sine;
    sine.name = "sine";
    sine.length = 64;
    sine.loop_end = 64;
    sine.flags = 1;
    sine.data = sine_wave(0x80);
    song.instruments = {sine};
    return write_s3m(song);
}

// One pattern played six times, at speed 3 from its first row: 23.04 s.
inline std::vector<uint8_t> speed_change_xm() {
    XmSong song;
    song.name = "speed";
    song.orders = {0, 0, 0, 0, 0, 0};
    XmPattern pattern;
    for (uint16_t row = 0; row < 64; row += 4) {
        for (uint8_t channel = 0; channel < 4; ++channel) {
            pattern.entries.push_back(XmEntry{
                row, channel, XmCellLayout{static_cast<uint8_t>(49 + channel), 1, 0, 0, 0}});
        }
    }
    pattern.entries.front().cell.effect = 0xF;  // speed 3
    pattern.entries.front().cell.parameter = 3;
    song.patterns = {pattern};
    XmSample sample;
    sample.name = "sine";
    sample.length = 64;
    sample.loop_length = 64;
    sample.type = 1;
    // Delta coded: each byte the step from the one before.
    const std::vector<uint8_t> wave = sine_wave();
    uint8_t previous = 0;
    for (uint8_t value : wave) {
        sample.data.push_back(static_cast<uint8_t>(value - previous));
        previous = value;
    }
    XmInstrument instrument;
    instrument.name = "sine";
    instrument.samples = {sample};
    song.instruments = {instrument};
    return write_xm(song);
}
