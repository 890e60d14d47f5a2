/*
 * Gives tests files to work on: bytes behind an open FILE, a folder that deletes itself, and an
 * optional corpus. Failing to create the temporary file or folder throws, while a missing corpus
 * comes back as an empty path or list.
 */
#include "helpers/test_files.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

FilePtr open_bytes(const std::vector<uint8_t>& bytes) {
    FilePtr file(std::tmpfile());
    if (file == nullptr) throw std::runtime_error("no temporary file");
    // An empty vector may have a null data pointer, so the write is skipped and the file stays
    // empty.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    // Puts the reader at byte 0 and allows the stream to switch from writing to reading.
    std::rewind(file.get());
    return file;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tunekit-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string must be writable and is copied to path_
    // only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name,
                                     const std::vector<uint8_t>& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path corpus_folder() {
    const char* configured = std::getenv("TUNEKIT_CORPUS");
#ifdef TUNEKIT_CORPUS
    // The environment variable wins over the built-in path, even when it names no folder and the
    // result is empty.
    if (configured == nullptr) configured = TUNEKIT_CORPUS;
#endif
    if (configured == nullptr || !std::filesystem::is_directory(configured)) return {};
    return configured;
}

std::vector<std::filesystem::path> corpus_files(const std::string& subfolder) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = corpus_folder();
    if (folder.empty() || !std::filesystem::is_directory(folder / subfolder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder / subfolder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // directory_iterator promises no order, so sorting keeps runs comparable.
    std::sort(files.begin(), files.end());
    return files;
}
