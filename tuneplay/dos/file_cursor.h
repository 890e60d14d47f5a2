// Reading a file through the machine with every read checked against the file's end: a read
// the file cannot satisfy fails and leaves the cursor failed, so a cut file is refused
// instead of being read as whatever the buffer held.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class FileCursor {
  public:
    explicit FileCursor(int16_t file);

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] uint32_t position() const { return position_; }
    [[nodiscard]] uint32_t remaining() const { return size_ - position_; }

    [[nodiscard]] bool bytes(void* to, uint16_t count);
    // Into conventional memory, in pieces the file service takes.
    [[nodiscard]] bool far_bytes(FarPtr to, uint32_t count);
    [[nodiscard]] bool u16le(uint16_t& value);
    [[nodiscard]] bool skip(uint32_t count);
    [[nodiscard]] bool seek(uint32_t position);

  private:
    [[nodiscard]] bool fail();
    [[nodiscard]] bool take(uint32_t count);
    [[nodiscard]] bool follow();

    int16_t file_;
    uint32_t size_ = 0;
    uint32_t position_ = 0;
    bool ok_ = true;
};
