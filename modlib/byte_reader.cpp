/*
 * Serves reads from a window of file bytes in memory. bytes() copies what the window holds and
 * calls refill() whenever the cursor lies outside it; refill() loads from the cursor onwards
 * through read_at(). Seeking and skipping only move the cursor, so the file is not touched until
 * the next read that misses the window.
 */
#include "modlib/byte_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr uint64_t LARGEST_POSITION = std::numeric_limits<uint32_t>::max();

// The size of a plain file behind a descriptor, without moving anything; -1 when unknown.
int64_t descriptor_size(int descriptor) {
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return status.st_size;
}

// The size of a stream without a descriptor, found by seeking to its end and back.
int64_t stream_size(std::FILE* file, long start) {
    std::fseek(file, 0, SEEK_END);
    const long end = std::ftell(file);
    std::fseek(file, start < 0 ? 0 : start, SEEK_SET);
    return end;
}

uint32_t clamped(int64_t value) {
    if (value < 0) return 0;
    return static_cast<uint32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(value), LARGEST_POSITION));
}

}  // namespace

ByteReader::ByteReader(std::FILE* file) : file_(file) {
    // Asked first, because stream_size moves the stream and needs this to put it back.
    const long start = std::ftell(file);
    const int descriptor = fileno(file);
    int64_t end = descriptor_size(descriptor);
    if (end >= 0) {
        descriptor_ = descriptor;
    } else {
        end = stream_size(file, start);
    }
    size_ = clamped(end);
    position_ = clamped(start);
    // A small file gets a window of its own size, and an empty one gets none.
    window_capacity_ = std::min(WINDOW_SIZE, size_);
    if (window_capacity_ > 0) window_.reset(new (std::nothrow) uint8_t[window_capacity_]);
    too_large_ = end > static_cast<int64_t>(LARGEST_POSITION);
}

uint32_t ByteReader::read_at(uint32_t position, uint32_t count) {
    uint8_t* const destination = window_.get();
    if (descriptor_ >= 0) {
        uint32_t got = 0;
        while (got < count) {
            const ssize_t read = pread(descriptor_, destination + got, count - got,
                                       static_cast<off_t>(position) + got);
            // A read interrupted by a signal is retried; end of file or another error ends the
            // loop with what has arrived.
            if (read < 0 && errno == EINTR) continue;
            if (read <= 0) break;
            got += static_cast<uint32_t>(read);
        }
        return got;
    }
    // Others move the stream too (the sample stores): where it stands is asked, not assumed.
    if (std::ftell(file_) != static_cast<long>(position) &&
        std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0)
        return 0;
    return static_cast<uint32_t>(std::fread(destination, 1, count, file_));
}

bool ByteReader::refill() {
    if (file_ == nullptr || window_ == nullptr || position_ >= size_) return false;
    const uint32_t wanted = std::min(window_capacity_, size_ - position_);
    const uint32_t got = read_at(position_, wanted);
    // Set even when nothing was read: a length of 0 makes the next read miss the window and try
    // again.
    window_start_ = position_;
    window_length_ = got;
    return got > 0;
}

bool ByteReader::bytes(void* destination, uint32_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t got = 0;
    while (got < count) {
        // Unsigned wrap lets one comparison catch both sides: position 10 with a window starting
        // at 100 gives 4294967206, far beyond the window's length.
        if (position_ - window_start_ >= window_length_ && !refill()) break;
        const uint32_t offset = position_ - window_start_;
        const uint32_t run = std::min(count - got, window_length_ - offset);
        std::memcpy(out + got, window_.get() + offset, run);
        got += run;
        position_ += run;
    }
    if (got == count) return true;
    std::memset(out + got, 0, count - got);
    failed_ = true;
    return false;
}

bool ByteReader::skip(uint32_t count) {
    // Skipping too far leaves the cursor at the end of the file. Checking against remaining() also
    // keeps the sum below from overflowing.
    if (count > remaining()) {
        (void)seek(size_);
        failed_ = true;
        return false;
    }
    return seek(position_ + count);
}

bool ByteReader::seek(uint32_t position) {
    // The end itself is a valid position. A refused seek leaves the cursor where it was, unlike a
    // refused skip.
    if (file_ == nullptr || position > size_) {
        failed_ = true;
        return false;
    }
    position_ = position;
    return true;
}

bool ByteReader::sync_file() {
    return file_ != nullptr && std::fseek(file_, static_cast<long>(position_), SEEK_SET) == 0;
}
