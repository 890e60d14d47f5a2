// The fixed failure texts shared by the module library and the sound driver layer, and the
// one variable that names the last failure. Depends on <cstdint> alone.
#pragma once

#include <cstdint>

enum ErrorText : uint8_t {
    ERROR_ALLOCATING_STRUCTURE,
    ERROR_LOADING_PATTERN,
    ERROR_LOADING_TRACK,
    ERROR_LOADING_HEADER,
    ERROR_UNKNOWN_FORMAT,
    ERROR_LOADING_SAMPLEINFO,
    ERROR_OUT_OF_HANDLES,
    ERROR_SAMPLE_TOO_BIG,
    ERROR_TEXT_COUNT
};

extern const char* const ERROR_TEXTS[ERROR_TEXT_COUNT];

// Texts of the load pipeline that are not in the table.
extern const char* const TEXT_UNKNOWN_MODULE_FORMAT;  // with a full stop, unlike the table's
extern const char* const TEXT_ERROR_OPENING_FILE;

// Points at a fixed text (never freed), or is null when nothing failed.
extern const char* last_error;

inline void set_error(ErrorText text) {
    last_error = ERROR_TEXTS[text];
}

// The one way the module library fails: sets the text and gives false, for
// `return fail_with(...)`.
[[nodiscard]] inline bool fail_with(ErrorText text) {
    set_error(text);
    return false;
}
