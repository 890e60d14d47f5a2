#include "tunepack/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr const char* OUTPUT_EXTENSION = ".UNI";
constexpr std::size_t OUTPUT_BUFFER_SIZE = 64 * 1024;
constexpr const char* TEMPORARY_PATTERN = ".tunepack-XXXXXX";  // hidden, so no wildcard takes it

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An existing output may be replaced only when it is a plain file and not the input.
bool may_replace(const std::string& name, std::FILE* input) {
    struct stat existing {};
    if (stat(name.c_str(), &existing) != 0) return true;
    struct stat source {};
    if (fstat(fileno(input), &source) != 0) return false;
    return S_ISREG(existing.st_mode) && !same_file(existing, source);
}

// A file made by mkstemp is private; the UNI file gets what a newly created file gets.
void give_default_permissions(int descriptor) {
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(descriptor, 0666 & ~mask);
}

}  // namespace

std::string output_name(const char* input_name) {
    const char* slash = std::strrchr(input_name, '/');
    std::string base = slash == nullptr ? input_name : slash + 1;
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
    return base + OUTPUT_EXTENSION;
}

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::open(const std::string& name, std::FILE* input) {
    if (!may_replace(name, input)) return false;
    std::string temporary = TEMPORARY_PATTERN;
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) return false;
    give_default_permissions(descriptor);
    file_ = fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        close(descriptor);
        std::remove(temporary.c_str());
        return false;
    }
    // Most writes are a few bytes; a larger buffer saves the system calls of a small one.
    std::setvbuf(file_, nullptr, _IOFBF, OUTPUT_BUFFER_SIZE);
    name_ = name;
    temporary_name_ = std::move(temporary);
    return true;
}

bool OutputFile::commit() {
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed || std::rename(temporary_name_.c_str(), name_.c_str()) != 0) {
        discard();
        return false;
    }
    temporary_name_.clear();
    return true;
}

void OutputFile::discard() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_name_.empty()) std::remove(temporary_name_.c_str());
    temporary_name_.clear();
}
