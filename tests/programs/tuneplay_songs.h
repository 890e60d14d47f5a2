// Small songs of the three trackers for tuneplay's whole-program tests: a few seconds each,
// every channel sounding a looped square wave, with a tempo or speed change on the way so
// the length is the routine's to find.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/mod_writer.h"
#include "fixtures/s3m_writer.h"
#include "fixtures/xm_writer.h"

inline std::vector<uint8_t> square_wave(uint8_t low, uint8_t high) {
    std::vector<uint8_t> wave(64, low);
    std::fill(wave.begin() + 32, wave.end(), high);
    return wave;
}

// Eight channels, two patterns: 15.36 s at speed 6 and tempo 125.
inline std::vector<uint8_t> eight_channel_mod() {
    ModSong song;
    song.name = "eight";
    song.signature = "8CHN";
    song.channels = 8;
    song.song_length = 2;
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
    song.samples = {{"square", 32, 0, 64, 0, 32, square_wave(0xC0, 0x40)}};
    return write_mod(song);
}

// One pattern played twice, speeding up to tempo 150 half way through the first time:
// 13.44 s.
inline std::vector<uint8_t> tempo_change_s3m() {
    S3mSong song;
    song.title = "tempo";
    song.orders = {0, 0};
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
    S3mInstrument square;
    square.name = "square";
    square.length = 64;
    square.loop_end = 64;
    square.flags = 1;
    square.data = square_wave(0x40, 0xC0);
    song.instruments = {square};
    return write_s3m(song);
}

// One pattern played four times, at speed 3 from its first row: 15.36 s.
inline std::vector<uint8_t> speed_change_xm() {
    XmSong song;
    song.name = "speed";
    song.orders = {0, 0, 0, 0};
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
    sample.name = "square";
    sample.length = 64;
    sample.loop_length = 64;
    sample.type = 1;
    sample.data = std::vector<uint8_t>(64, 0);
    sample.data[0] = 0x40;   // delta coded: +64 for the first half ...
    sample.data[32] = 0x80;  // ... then -128
    XmInstrument instrument;
    instrument.name = "square";
    instrument.samples = {sample};
    song.instruments = {instrument};
    return write_xm(song);
}
