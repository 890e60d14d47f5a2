// Where the demo finds its two effects: in the current folder, and otherwise in the folder
// its installation keeps them in.
#pragma once

#include "modlib/sample_info.h"

// The effect from the current folder, or when it cannot be opened there from the data
// folder; null with last_error set (the current folder's error when both fail to open).
[[nodiscard]] SampleInfo* effect_load(const char* name);

// Says on the error output which folders `name` was looked for in.
void print_effect_folders(const char* name);
