// Sound effects from mono RIFF WAVE files: the header is checked, the sample data goes to
// the current sound driver, and the effect is described by the same record the module
// library uses for instrument samples.
#pragma once

#include <cstdint>

#include "modlib/sample_info.h"

extern const char* const WAV_CANNOT_OPEN_TEXT;
extern const char* const WAV_NOT_WAV_TEXT;
extern const char* const WAV_NOT_MONO_TEXT;
extern const char* const WAV_OUT_OF_MEMORY_TEXT;

// Opens, loads and closes the file; null with last_error set when it fails.
[[nodiscard]] SampleInfo* wav_load(const char* name);
// Loads from the start of an open file, which stays open; null with last_error set.
[[nodiscard]] SampleInfo* wav_load_file(int16_t file);
// Gives the sample back to the driver and frees the record; null is ignored.
void wav_free(SampleInfo* sample);
