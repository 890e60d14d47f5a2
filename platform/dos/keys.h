// Keys for key_read: the keyboard through the BIOS, or a script of keys at set times.
#pragma once

// Reads "TUNEKIT_KEYS" once at startup: "time:key" pairs, comma-separated, times in ms since
// the program started and rising, each key one character other than ','. A malformed script
// ends the program with status 2.
void keys_load();
