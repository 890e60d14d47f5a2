#include "emu/host/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace emu {

namespace {

// Only plain files are DOS files. Opened without waiting, so a FIFO (whose open would block
// until a writer came) is refused rather than hanging the program, as are directories and
// devices; the check is made on the descriptor itself, so nothing can be swapped in between.
int open_plain_file(const char* name) {
    int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

HostFiles::~HostFiles() {
    for (int fd : descriptors_)
        if (fd >= 0) ::close(fd);
}

int16_t HostFiles::open(const char* name) {
    int fd = open_plain_file(name);
    if (fd < 0) return -1;
    for (size_t handle = 0; handle < descriptors_.size(); ++handle) {
        if (descriptors_[handle] < 0) {
            descriptors_[handle] = fd;
            return static_cast<int16_t>(handle);
        }
    }
    if (descriptors_.size() >= static_cast<size_t>(std::numeric_limits<int16_t>::max())) {
        ::close(fd);
        return -1;
    }
    descriptors_.push_back(fd);
    return static_cast<int16_t>(descriptors_.size() - 1);
}

int HostFiles::descriptor(int16_t file) const {
    if (file < 0 || static_cast<size_t>(file) >= descriptors_.size()) return -1;
    return descriptors_[static_cast<size_t>(file)];
}

int32_t HostFiles::read(int16_t file, void* buffer, uint16_t count) {
    int fd = descriptor(file);
    if (fd < 0) return -1;
    size_t total = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (total < count) {  // DOS reads are short only at the end of the file
        ssize_t got = ::read(fd, bytes + total, count - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        total += static_cast<size_t>(got);
    }
    return static_cast<int32_t>(total);
}

int32_t HostFiles::seek(int16_t file, int32_t offset, SeekFrom from) {
    int fd = descriptor(file);
    if (fd < 0) return -1;
    int whence = from == SeekFrom::start     ? SEEK_SET
                 : from == SeekFrom::current ? SEEK_CUR
                                             : SEEK_END;
    off_t position = ::lseek(fd, offset, whence);
    if (position < 0 || position > std::numeric_limits<int32_t>::max()) return -1;
    return static_cast<int32_t>(position);
}

int32_t HostFiles::tell(int16_t file) {
    return seek(file, 0, SeekFrom::current);
}

void HostFiles::close(int16_t file) {
    int fd = descriptor(file);
    if (fd < 0) return;
    ::close(fd);
    descriptors_[static_cast<size_t>(file)] = -1;
}

}  // namespace emu
