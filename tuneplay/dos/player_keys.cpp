#include "tuneplay/dos/player_keys.h"

#include "tuneplay/play_keys.h"

namespace {

constexpr int KEY_ESCAPE = 0x1B;
constexpr int KEY_CONTROL_C = 0x03;
// The BIOS puts a word of 0 into the keyboard buffer on Ctrl-Break; DOS calls its break
// interrupt only at a later DOS call, which a song playing on may never make.
constexpr int KEY_CONTROL_BREAK = 0x0000;

}  // namespace

int player_key(int bios_key) {
    switch (bios_key) {
        case 'Q':
        case KEY_ESCAPE:
            return KEY_QUIT;
        case 'N':
            return KEY_NEXT;
        case 'P':
            return KEY_PREVIOUS;
        case KEY_CONTROL_C:
        case KEY_CONTROL_BREAK:
            return KEY_BREAK;
        default:
            return bios_key;
    }
}
