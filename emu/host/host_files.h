// The program's read-only files, as DOS handles over host files.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace emu {

class HostFiles {
  public:
    HostFiles() = default;
    HostFiles(const HostFiles&) = delete;
    HostFiles& operator=(const HostFiles&) = delete;
    ~HostFiles();

    // -1 unless `name` is a plain file that can be read (never a FIFO, directory or device).
    [[nodiscard]] int16_t open(const char* name);
    [[nodiscard]] int32_t read(int16_t file, void* buffer, uint16_t count);
    [[nodiscard]] int32_t seek(int16_t file, int32_t offset, SeekFrom from);
    [[nodiscard]] int32_t tell(int16_t file);
    void close(int16_t file);

  private:
    [[nodiscard]] int descriptor(int16_t file) const;

    std::vector<int> descriptors_;  // by handle; -1 when closed
};

}  // namespace emu
