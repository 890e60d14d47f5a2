// The one way binary input is read: a cursor over an open file that knows where the file
// ends. A read past the end yields zeros and marks the reader failed; it never faults.
// The file's bytes are read into memory a window at a time, so a loader's many small reads
// cost no call into the C library each, while a file of any size holds only one window.
// A plain file is read by position through its descriptor, so the stream, its buffer and
// where it stands are left to the sample stores; a stream without one (in memory) is read
// through the stream.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "modlib/byte_order.h"

class ByteReader {
  public:
    // Big enough that a module's headers and patterns come in a few reads; small enough that
    // the sample data it reads ahead, which the converter copies from the file again, costs
    // little.
    static constexpr uint32_t WINDOW_SIZE = 64 * 1024;

    ByteReader() = default;
    // Takes the file at its current position. The reader does not keep the stream where it
    // stands itself: sync_file() puts it at tell().
    explicit ByteReader(std::FILE* file);

    [[nodiscard]] uint8_t u8() {
        if (position_ - window_start_ < window_length_) [[likely]]
            return window_[position_++ - window_start_];
        uint8_t value = 0;
        (void)bytes(&value, 1);
        return value;
    }
    [[nodiscard]] int8_t s8() { return static_cast<int8_t>(u8()); }
    [[nodiscard]] uint16_t u16le() {
        if (const uint8_t* at = in_window(2)) [[likely]]
            return stored_le16(at);
        return stored_le16(read_into<2>().data());
    }
    [[nodiscard]] uint16_t u16be() {
        if (const uint8_t* at = in_window(2)) [[likely]]
            return stored_be16(at);
        return stored_be16(read_into<2>().data());
    }
    [[nodiscard]] uint32_t u32le() {
        if (const uint8_t* at = in_window(4)) [[likely]]
            return stored_le32(at);
        return stored_le32(read_into<4>().data());
    }
    [[nodiscard]] uint32_t u32be() {
        if (const uint8_t* at = in_window(4)) [[likely]]
            return stored_be32(at);
        return stored_be32(read_into<4>().data());
    }
    // Fills `count` bytes; the part past the end of the file is zeroed.
    [[nodiscard]] bool bytes(void* destination, uint32_t count);
    [[nodiscard]] bool skip(uint32_t count);
    [[nodiscard]] bool seek(uint32_t position);

    [[nodiscard]] uint32_t tell() const { return position_; }
    [[nodiscard]] uint32_t size() const { return size_; }
    [[nodiscard]] uint32_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }
    // True while every read so far was complete.
    [[nodiscard]] bool ok() const { return !failed_; }
    // Forgets an earlier short read, for formats that probe ahead.
    void clear_failure() { failed_ = false; }
    [[nodiscard]] std::FILE* file() const { return file_; }
    // The file goes on beyond where 32-bit positions reach, so it cannot be read as a whole.
    [[nodiscard]] bool too_large() const { return too_large_; }
    // False when the window could not be allocated: every read would fail.
    [[nodiscard]] bool has_window() const { return window_ != nullptr || window_capacity_ == 0; }
    // Moves the file to tell(), for whoever reads the file itself after the reader.
    [[nodiscard]] bool sync_file();

  private:
    // Makes the window begin at position_; false when nothing is left to read there.
    bool refill();
    // Fills the window with up to `count` bytes from `position`; how many it got.
    uint32_t read_at(uint32_t position, uint32_t count);
    // The next `count` bytes when the window holds them, stepped over; null otherwise.
    const uint8_t* in_window(uint32_t count) {
        const uint32_t offset = position_ - window_start_;
        if (offset >= window_length_ || window_length_ - offset < count) return nullptr;
        position_ += count;
        return window_.get() + offset;
    }
    // The next `count` bytes through bytes(), zeros past the end.
    template <uint32_t count>
    std::array<uint8_t, count> read_into() {
        std::array<uint8_t, count> b{};
        (void)bytes(b.data(), count);
        return b;
    }

    std::FILE* file_ = nullptr;
    std::unique_ptr<uint8_t[]> window_;
    uint32_t window_capacity_ = 0;
    uint32_t window_start_ = 0;   // file offset of window_[0]
    uint32_t window_length_ = 0;  // bytes of the file in the window
    int descriptor_ = -1;         // of a plain file, read by position; -1: read the stream
    uint32_t position_ = 0;
    uint32_t size_ = 0;
    bool failed_ = false;
    bool too_large_ = false;
};
