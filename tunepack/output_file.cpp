#include "tunepack/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "tunepack/signal_cleanup.h"

namespace {

constexpr const char* OUTPUT_EXTENSION = ".UNI";
constexpr std::size_t OUTPUT_BUFFER_SIZE = 64 * 1024;
constexpr const char* TEMPORARY_PATTERN = ".tunepack-XXXXXX";  // hidden, so no wildcard takes it

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why the output may not be written under this name, or nothing. Only a plain file that is
// not the input may be replaced; a name too long for the file system shows here, before the
// conversion, instead of at the rename after it.
std::string replace_problem(const std::string& name, std::FILE* input) {
    struct stat existing {};
    if (stat(name.c_str(), &existing) != 0) return errno == ENOENT ? "" : std::strerror(errno);
    struct stat source {};
    if (fstat(fileno(input), &source) != 0) return std::strerror(errno);
    if (same_file(existing, source)) return "same file as the input";
    if (S_ISDIR(existing.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(existing.st_mode)) return "not a plain file";
    return {};
}

// The temporary file lies beside the output, so that the rename never crosses file systems.
std::string temporary_pattern_for(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return (slash == std::string::npos ? "" : name.substr(0, slash + 1)) + TEMPORARY_PATTERN;
}

// The process's file mode mask; reading it means setting it, so it is read once.
mode_t creation_mask() {
    static const mode_t mask = [] {
        const mode_t current = umask(0);
        umask(current);
        return current;
    }();
    return mask;
}

// A file made by mkstemp is private; the UNI file gets what a newly created file gets.
void give_default_permissions(int descriptor) {
    (void)fchmod(descriptor, 0666 & ~creation_mask());
}

}  // namespace

std::string output_name(const char* input_name, const std::string& folder) {
    const char* slash = std::strrchr(input_name, '/');
    std::string base = slash == nullptr ? input_name : slash + 1;
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
    if (folder.empty()) return base + OUTPUT_EXTENSION;
    return folder + (folder.back() == '/' ? "" : "/") + base + OUTPUT_EXTENSION;
}

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::open(const std::string& name, std::FILE* input) {
    problem_ = replace_problem(name, input);
    if (!problem_.empty()) return false;
    std::string temporary = temporary_pattern_for(name);
    const SignalsHeld held;
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        problem_ = std::strerror(errno);
        return false;
    }
    set_temporary_to_remove(temporary.c_str());
    temporary_name_ = std::move(temporary);
    give_default_permissions(descriptor);
    file_ = fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        problem_ = std::strerror(errno);
        close(descriptor);
        discard();
        return false;
    }
    // Most writes are a few bytes; a larger buffer saves the system calls of a small one.
    // The C library takes the size only together with a buffer of our own.
    if (buffer_ == nullptr) buffer_.reset(new (std::nothrow) char[OUTPUT_BUFFER_SIZE]);
    if (buffer_ != nullptr) std::setvbuf(file_, buffer_.get(), _IOFBF, OUTPUT_BUFFER_SIZE);
    name_ = name;
    return true;
}

bool OutputFile::commit() {
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) {
        problem_ = std::strerror(errno);
        discard();
        return false;
    }
    const SignalsHeld held;
    if (std::rename(temporary_name_.c_str(), name_.c_str()) != 0) {
        problem_ = std::strerror(errno);
        discard();
        return false;
    }
    set_temporary_to_remove(nullptr);
    temporary_name_.clear();
    return true;
}

void OutputFile::discard() {
    // After a commit there is nothing left to discard, nor signals to hold for it.
    if (file_ == nullptr && temporary_name_.empty()) return;
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    const SignalsHeld held;
    if (!temporary_name_.empty()) std::remove(temporary_name_.c_str());
    set_temporary_to_remove(nullptr);
    temporary_name_.clear();
}
