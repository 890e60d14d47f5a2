// The one way binary input is read: a cursor over an open file that knows where the file
// ends. A read past the end yields zeros and marks the reader failed; it never faults.
#pragma once

#include <cstdint>
#include <cstdio>

class ByteReader {
  public:
    ByteReader() = default;
    // Takes the file at its current position; the reader keeps the file's position in step
    // with its own, so it must be the only one moving the file while it is used.
    explicit ByteReader(std::FILE* file);

    [[nodiscard]] uint8_t u8();
    [[nodiscard]] int8_t s8() { return static_cast<int8_t>(u8()); }
    [[nodiscard]] uint16_t u16le();
    [[nodiscard]] uint16_t u16be();
    [[nodiscard]] uint32_t u32le();
    [[nodiscard]] uint32_t u32be();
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

  private:
    std::FILE* file_ = nullptr;
    uint32_t position_ = 0;
    uint32_t size_ = 0;
    bool failed_ = false;
};
