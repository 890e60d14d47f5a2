// The UNI file being written. It goes to a temporary file in the output's folder and takes
// its real name only when every byte was written and the file closed without error, so a
// failed or interrupted conversion never destroys or truncates a file of that name.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

// The input's base name with its extension replaced by ".UNI" (or ".UNI" added), in the
// folder (the current one when empty).
[[nodiscard]] std::string output_name(const char* input_name, const std::string& folder = {});

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when `name` is the input itself (under any name), something other than a plain
    // file, a name the file system cannot hold, or in a folder where no file can be made.
    [[nodiscard]] bool open(const std::string& name, std::FILE* input);
    [[nodiscard]] std::FILE* file() const { return file_; }
    // Closes the temporary file and renames it over the output name; false (and nothing
    // left behind) when closing or renaming fails.
    [[nodiscard]] bool commit();
    // Why open or commit failed, in the system's words where it gave a reason.
    [[nodiscard]] const std::string& problem() const { return problem_; }

  private:
    void discard();

    std::unique_ptr<char[]> buffer_;  // the stream's, so it must outlive file_
    std::FILE* file_ = nullptr;
    std::string name_;
    std::string temporary_name_;
    std::string problem_;
};
