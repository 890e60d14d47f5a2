/*
 * Defines the fixed texts in the order of the ErrorText values that index them, two texts outside
 * that table, and last_error, which starts null.
 */
#include "modlib/error_texts.h"

const char* const ERROR_TEXTS[ERROR_TEXT_COUNT] = {
    "Error allocating structure", "Error loading pattern",         "Error loading track",
    "Error loading header",       "Unknown module format",         "Error loading sampleinfo",
    "Out of sample-handles",      "Sample too big, out of memory",
};

const char* const TEXT_UNKNOWN_MODULE_FORMAT = "Unknown module format.";
const char* const TEXT_ERROR_OPENING_FILE = "Error opening file";

const char* last_error = nullptr;
