// The program's command line on DOS: the tail DOS keeps in the PSP (at most 127 characters),
// split into words at spaces and tabs.
#pragma once

#include <cstdint>

inline constexpr uint8_t ARGUMENTS_MAX = 32;

struct Arguments {
    uint8_t count;
    const char* words[ARGUMENTS_MAX];
};

// Read from the PSP on the first call; later calls give the same words.
[[nodiscard]] const Arguments& program_arguments();
