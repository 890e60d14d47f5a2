// Converting one module file into a UNI file in the current directory, with the messages
// the converter prints on the way.
#pragma once

// True when the UNI file was written; on failure the reason has been printed and no file
// of the output name was created or changed.
[[nodiscard]] bool convert_file(const char* input_name);

// The converter's words for what went wrong.
inline constexpr const char* ERROR_OPENING_INPUT = "Error opening input file";
inline constexpr const char* ERROR_OPENING_OUTPUT = "Error opening output file";
inline constexpr const char* ERROR_WRITING_OUTPUT = "Error writing output file";
