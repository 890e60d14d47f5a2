// Files for tests: a private temporary folder, and bytes opened as a FILE.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct FileCloser {
    void operator()(std::FILE* file) const noexcept {
        if (file != nullptr) std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The bytes as a read-only, seekable file (a real temporary file, removed on close).
[[nodiscard]] FilePtr open_bytes(const std::vector<uint8_t>& bytes);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // Writes a file in the folder and returns its full path.
    std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes) const;

  private:
    std::filesystem::path path_;
};

[[nodiscard]] std::vector<uint8_t> read_file(const std::filesystem::path& path);

// The corpus of real files, or an empty path when it is not at hand.
[[nodiscard]] std::filesystem::path corpus_folder();
// Every regular file in one corpus subfolder, sorted.
[[nodiscard]] std::vector<std::filesystem::path> corpus_files(const std::string& subfolder);
