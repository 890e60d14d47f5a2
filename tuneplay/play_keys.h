// The keys a song listens to while it plays. Arrows come as the BIOS reports them (scan
// code in the high byte), so a DOS build can pass its key reads on unchanged.
#pragma once

inline constexpr int KEY_NONE = -1;   // the wait ended without a key
inline constexpr int KEY_BREAK = -2;  // Ctrl-C: the program ends
inline constexpr int KEY_LEFT = 0x4B00;
inline constexpr int KEY_RIGHT = 0x4D00;
inline constexpr int KEY_QUIT = 'q';
inline constexpr int KEY_NEXT = 'n';
inline constexpr int KEY_PREVIOUS = 'p';
inline constexpr int KEY_PAUSE = ' ';
