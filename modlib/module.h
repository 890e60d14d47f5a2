// The song record every loader fills: a Module owns its texts, its pattern tables, its
// tracks and its instruments; an Instrument owns its name and its samples.
#pragma once

#include <cstdint>
#include <vector>

#include "modlib/owned.h"
#include "modlib/sample_info.h"
#include "modlib/track.h"

enum ModuleFlags : uint8_t {
    MODULE_XM = 1,      // XM conventions: c2spd holds finetune + 128
    MODULE_LINEAR = 2,  // linear frequency table requested
};

inline constexpr int MAX_CHANNELS = 32;
inline constexpr int MAX_POSITIONS = 256;
inline constexpr int NOTE_COUNT = 96;
inline constexpr int ENVELOPE_POINTS = 12;

struct EnvelopePoint {
    uint16_t position;  // tick
    uint16_t value;     // four times the source's 0..64
};

struct Instrument {
    Instrument() = default;
    Instrument(Instrument&&) noexcept = default;
    Instrument& operator=(Instrument&&) = delete;
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;
    ~Instrument();

    // Head: 209 bytes in files.
    uint8_t sample_count = 0;
    uint8_t note_to_sample[NOTE_COUNT] = {};
    // Envelope flags are the source's: bit 0 on, bit 1 sustain, bit 2 loop.
    uint8_t volume_envelope_flags = 0;
    uint8_t volume_point_count = 0;  // 0..12
    uint8_t volume_sustain = 0;
    uint8_t volume_loop_start = 0;
    uint8_t volume_loop_end = 0;
    EnvelopePoint volume_envelope[ENVELOPE_POINTS] = {};
    uint8_t panning_envelope_flags = 0;
    uint8_t panning_point_count = 0;
    uint8_t panning_sustain = 0;
    uint8_t panning_loop_start = 0;
    uint8_t panning_loop_end = 0;
    EnvelopePoint panning_envelope[ENVELOPE_POINTS] = {};
    uint16_t volume_fadeout = 0;
    // Tail.
    Text name;
    std::vector<SampleInfo> samples;  // sample_count records; each owns its name
};

struct Module {
    // Head: 300 bytes in files.
    uint8_t channel_count = 0;
    uint16_t position_count = 0;
    uint16_t pattern_count = 0;
    uint16_t track_count = 0;
    uint16_t instrument_count = 0;
    uint8_t initial_speed = 0;
    uint8_t initial_tempo = 0;
    uint8_t positions[MAX_POSITIONS] = {};
    uint8_t channel_panning[MAX_CHANNELS] = {};
    uint8_t module_flags = 0;
    // Tail. An empty vector stands for a null reference.
    Text song_name;
    Text format_name;
    Text comment;
    std::vector<Instrument> instruments;
    std::vector<uint16_t> patterns;      // track per pattern and channel
    std::vector<uint16_t> pattern_rows;  // rows per pattern
    std::vector<Track> tracks;           // an empty Track is a null one
};

inline constexpr uint16_t MODULE_HEAD_SIZE = 300;
inline constexpr uint16_t INSTRUMENT_HEAD_SIZE = 209;

// The default channel panning: left, right, right, left, repeated.
void set_default_panning(Module& module);
// Zero record with the default panning, as every loader starts from.
void reset_module(Module& module);

// Heads as bytes, little-endian and packed; the layout is the UNI file's.
void module_head_write(const Module& module, uint8_t* out);
void module_head_read(Module& module, const uint8_t* in);
void instrument_head_write(const Instrument& instrument, uint8_t* out);
void instrument_head_read(Instrument& instrument, const uint8_t* in);
void sample_head_write(const SampleInfo& sample, uint8_t* out);
void sample_head_read(SampleInfo& sample, const uint8_t* in);

// A sample record as a fresh table gives it: centre panning, no handle.
[[nodiscard]] SampleInfo default_sample();
