// Protracker pattern data, shared by the 31- and the 15-instrument MOD loaders: patterns of
// 64 rows, each row one 4-byte cell per channel, turned into one track per channel.
#pragma once

#include <array>
#include <cstdint>

#include "loaders/loader_support.h"
#include "modlib/byte_order.h"
#include "modlib/loader.h"

inline constexpr uint32_t MOD_ROWS = 64;
inline constexpr uint32_t MOD_CELL_SIZE = 4;
inline constexpr uint32_t MOD_SAMPLE_HEADER_SIZE = 30;

// Periods of the notes 24..83, falling; a period between two entries takes the higher note.
inline constexpr uint16_t MOD_PERIODS[60] = {
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906, 856, 808, 762,
    720,  678,  640,  604,  570,  538,  508,  480,  453,  428,  404, 381, 360, 339, 320,
    302,  285,  269,  254,  240,  226,  214,  202,  190,  180,  170, 160, 151, 143, 135,
    127,  120,  113,  107,  101,  95,   90,   85,   80,   75,   71,  67,  63,  60,  56};
inline constexpr uint8_t MOD_FIRST_NOTE = 24;
inline constexpr uint8_t MOD_NO_NOTE = 0;  // no period yields note 0

// One sample header as stored: 22 bytes of name, then big-endian words.
struct ModSampleHeader {
    const uint8_t* name;     // 22 bytes
    uint16_t length;         // words
    uint8_t finetune;        // low 4 bits: 0..7, and 8..15 for -8..-1
    uint8_t volume;          // 0..64
    uint16_t repeat_start;   // words (bytes in 15-instrument files)
    uint16_t repeat_length;  // words; 1 means no loop
};

[[nodiscard]] inline ModSampleHeader mod_parse_sample_header(const uint8_t* bytes) {
    return ModSampleHeader{bytes,     stored_be16(bytes + 22), bytes[24],
                           bytes[25], stored_be16(bytes + 26), stored_be16(bytes + 28)};
}

// The highest pattern named anywhere in the order table, used or not, plus one.
[[nodiscard]] inline uint16_t mod_pattern_count(const uint8_t* orders) {
    uint8_t highest = 0;
    for (uint32_t i = 0; i < 128; ++i) highest = orders[i] > highest ? orders[i] : highest;
    return static_cast<uint16_t>(highest + 1);
}

// One instrument with its single sample; `loop_start` is already in bytes.
[[nodiscard]] inline bool mod_fill_instrument(Instrument& instrument, const ModSampleHeader& header,
                                              uint32_t loop_start) {
    if (!alloc_single_sample(instrument)) return false;
    instrument.name = trimmed_copy(header.name, 22);
    SampleInfo& sample = instrument.samples[0];
    sample.c2spd = FINETUNE_RATES[header.finetune & 15];
    sample.volume = header.volume;
    sample.length = header.length * 2u;
    sample.loop_start = loop_start;
    sample.loop_end = loop_start + header.repeat_length * 2u;
    sample.seek_position = 0;
    sample.flags = SAMPLE_SIGNED;
    if (header.repeat_length > 1) sample.flags |= SAMPLE_LOOP;
    // The loop start stays as stored; only the end is held inside the sample.
    if (sample.loop_end > sample.length) sample.loop_end = sample.length;
    return true;
}

// The note search over MOD_PERIODS, done once for every 12-bit period: the first entry at or
// below the period gives the note; 0 and periods below the table give no note.
[[nodiscard]] constexpr std::array<uint8_t, 4096> mod_note_table() {
    std::array<uint8_t, 4096> notes{};
    for (uint32_t period = 1; period < notes.size(); ++period) {
        for (uint8_t i = 0; i < 60; ++i) {
            if (MOD_PERIODS[i] <= period) {
                notes[period] = static_cast<uint8_t>(i + MOD_FIRST_NOTE);
                break;
            }
        }
    }
    return notes;
}
inline constexpr std::array<uint8_t, 4096> MOD_NOTE_OF_PERIOD = mod_note_table();

[[nodiscard]] inline uint8_t mod_period_to_note(uint16_t period) {
    return MOD_NOTE_OF_PERIOD[period & 0x0FFF];
}

// Cell bytes b0..b3: instrument = (b0 & 0x10) | (b2 >> 4), period = (b0 & 0x0F) << 8 | b1,
// effect = b2 & 0x0F, effect data = b3.
inline void mod_convert_cell(const uint8_t* cell) {
    const auto instrument = static_cast<uint8_t>((cell[0] & 0x10) | (cell[2] >> 4));
    const auto period = static_cast<uint16_t>(((cell[0] & 0x0F) << 8) | cell[1]);
    const uint8_t note = mod_period_to_note(period);
    if (instrument != 0) track_put_instrument(static_cast<uint8_t>(instrument - 1));
    if (note != MOD_NO_NOTE) track_put_note(note);
    track_put_pt_effect(static_cast<uint8_t>(cell[2] & 0x0F), cell[3]);
}

[[nodiscard]] inline Track mod_convert_track(const uint8_t* pattern, uint32_t channels,
                                             uint32_t channel) {
    track_reset();
    for (uint32_t row = 0; row < MOD_ROWS; ++row) {
        mod_convert_cell(pattern + (row * channels + channel) * MOD_CELL_SIZE);
        track_end_row();
    }
    return track_finish();
}

// Reads `pattern_count` patterns of the working module's channel count from the current
// position, one track per pattern and channel in pattern order.
[[nodiscard]] inline bool mod_load_patterns(std::unique_ptr<uint8_t[]>& pattern_buffer) {
    Module& m = working_module();
    if (!alloc_patterns() || !alloc_tracks()) return false;
    const uint32_t channels = m.channel_count;
    const uint32_t pattern_size = channels * MOD_ROWS * MOD_CELL_SIZE;
    pattern_buffer = allocate_block(channels * MOD_ROWS, MOD_CELL_SIZE);
    if (pattern_buffer == nullptr) return false;
    std::size_t next_track = 0;
    for (uint32_t pattern = 0; pattern < m.pattern_count; ++pattern) {
        if (!module_reader().bytes(pattern_buffer.get(), pattern_size))
            return fail_with(ERROR_LOADING_PATTERN);
        for (uint32_t channel = 0; channel < channels; ++channel) {
            Track track = mod_convert_track(pattern_buffer.get(), channels, channel);
            if (track.empty()) return false;
            m.tracks[next_track++] = std::move(track);
        }
    }
    return true;
}
