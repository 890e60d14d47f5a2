// Writes a loaded module as a UNI file: signature, the three record heads byte for byte,
// counted texts and tracks. The sample data is appended by the caller, which knows where
// it lies in the source file.
#pragma once

#include <cstdio>

#include "modlib/module.h"

// A u16 length, then the bytes without a terminator; length 0 for a null text.
[[nodiscard]] bool write_text(std::FILE* out, const char* text);
// A u16 length, then the encoded bytes; a null track is stored with length 0.
[[nodiscard]] bool write_track(std::FILE* out, const Track& track);
// Everything before the sample data. False as soon as a write fails.
[[nodiscard]] bool write_uni(std::FILE* out, const Module& module);
