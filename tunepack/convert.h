// Converting module files into UNI files, with the messages the converter prints on the way.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tunepack/optimize_tracks.h"

struct ConvertSettings {
    std::string output_folder;  // empty for the current folder
    bool quiet = false;         // print errors only
    Progress progress = Progress::final_line_only;
};

// One run over the files of a command line. It remembers what it wrote, so that a second
// input of the same base name cannot silently replace the file the run made of the first.
class Converter {
  public:
    explicit Converter(ConvertSettings settings) : settings_(std::move(settings)) {}

    // True when the UNI file was written; on failure the reason has been printed and no file
    // of the output name was created or changed.
    [[nodiscard]] bool convert(const char* input_name);

  private:
    struct Written {
        dev_t device;
        ino_t inode;
        std::string input_name;
    };

    [[nodiscard]] const Written* written_before(const std::string& output) const;
    void remember(const std::string& output, const char* input_name);

    ConvertSettings settings_;
    std::vector<Written> written_;
};

// The converter's words for what went wrong.
inline constexpr const char* ERROR_OPENING_INPUT = "Error opening input file";
inline constexpr const char* ERROR_OPENING_OUTPUT = "Error opening output file";
inline constexpr const char* ERROR_WRITING_OUTPUT = "Error writing output file";
