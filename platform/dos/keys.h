// Keys for key_read: the keyboard through the BIOS, or a script of keys at set times.
#pragma once

#include <cstdint>

// Reads "TUNEKIT_KEYS" once at startup: "time:key" pairs, comma-separated, times in ms since
// the program started and rising, each key one character other than ','. A malformed script
// ends the program with status 2.
void keys_load();

inline constexpr int KEY_WAIT_NONE = -1;

// Waits at most `ms` milliseconds for a key: the key (extended keys as the BIOS gives them,
// scan code in the high byte), or KEY_WAIT_NONE. Unlike key_read, the end of a script is no
// key at all, so a program that plays on by itself goes on to its own end.
[[nodiscard]] int key_wait(uint32_t ms);
// Milliseconds since the program started, in steps of the BIOS tick (about 55 ms).
[[nodiscard]] uint32_t clock_ms();
