// The little tune every generated demo module plays, in the toolkit's note numbers, and the
// looped waves its two instruments sound with. Free of any test framework: the demo
// generators in tools/ link it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

constexpr int DEMO_ROWS = 64;

// What one row of a channel plays: a note (0 = none; 48 = C in octave 4) on instrument 1
// (the lead) or 2 (the bass).
struct DemoNote {
    uint8_t note = 0;
    uint8_t instrument = 0;
};

// Channel 0 plays a minor run every four rows, channel 1 a bass every eight; `variation`
// shifts both so that the patterns differ.
[[nodiscard]] DemoNote demo_note(int channel, int row, int variation);

enum class DemoWave { SQUARE, SINE };

// One period of the wave, 8-bit signed.
[[nodiscard]] std::vector<uint8_t> demo_wave(DemoWave wave, std::size_t length);

struct DemoFile {
    const char* name;
    std::vector<uint8_t> bytes;
};

// The main of a demo generator: writes each file into the folder named by the first
// argument (made when missing; the current folder without one) and says so. Returns the
// exit status: 1, with a message naming `program`, when a file cannot be written.
[[nodiscard]] int write_demo_files(const char* program, int argc, char** argv,
                                   const std::vector<DemoFile>& files);
