// A key as the BIOS reads it, in the terms of the playing core (play_keys.h): the letters in
// either case, Esc as 'q', and Ctrl-C and Ctrl-Break as KEY_BREAK.
#pragma once

[[nodiscard]] int player_key(int bios_key);
