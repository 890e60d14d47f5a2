// The UNI file being written. It goes to a temporary file in the current directory and
// takes its real name only when every byte was written and the file closed without error,
// so a failed conversion never destroys or truncates a file of that name.
#pragma once

#include <cstdio>
#include <string>

// The input's base name with its extension replaced by ".UNI" (or ".UNI" added), in the
// current directory.
[[nodiscard]] std::string output_name(const char* input_name);

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when `name` is the input itself (under any name) or something other than a
    // plain file, or when no temporary file can be created beside it.
    [[nodiscard]] bool open(const std::string& name, std::FILE* input);
    [[nodiscard]] std::FILE* file() const { return file_; }
    // Closes the temporary file and renames it over the output name; false (and nothing
    // left behind) when closing or renaming fails.
    [[nodiscard]] bool commit();

  private:
    void discard();

    std::FILE* file_ = nullptr;
    std::string name_;
    std::string temporary_name_;
};
