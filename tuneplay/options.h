// tuneplay's command line, in the conventions of xmp and openmpt123: short and long
// options, values as the next argument or after "=" (or glued to a short option), "--"
// ending the options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emu/core/cards.h"

struct Options {
    std::vector<std::string> files;
    std::optional<std::string> output;  // -o: render to WAV files instead of the device
    emu::CardKind card = emu::CardKind::gus;
    uint16_t rate = 44100;
    bool loop = false;
    uint32_t time_ms = 0;  // 0: no limit
    bool ticks = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

inline constexpr uint16_t LOWEST_RATE = 8000;
inline constexpr uint16_t HIGHEST_RATE = 48000;

// The options, or null with `error` saying what is wrong (the program name not included).
[[nodiscard]] std::optional<Options> parse_options(const std::vector<std::string>& arguments,
                                                   std::string& error);

// The usage text, ending in a newline.
[[nodiscard]] const char* usage_text();
