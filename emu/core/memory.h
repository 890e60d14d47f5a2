// The first megabyte as a real-mode program sees it, plus the 64 KiB that FFFF:xxxx reaches
// past it, so any segment:offset stays inside. Layout: interrupt vectors at 0, the BIOS
// data area at 0040:0000, the EMS driver's header at 0100:0000, the program's memory
// arena from 1000:0000 to A000:0000, the EMS page frame at E000:0000, BIOS routines at F000.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace emu {

inline constexpr uint32_t MEMORY_BYTES = 0x110000;
inline constexpr uint16_t BIOS_DATA_SEGMENT = 0x0040;
inline constexpr uint16_t BIOS_SEGMENT = 0xF000;

class Memory {
  public:
    Memory() : bytes_(MEMORY_BYTES, 0) {}

    [[nodiscard]] uint8_t* data() { return bytes_.data(); }
    [[nodiscard]] uint8_t read8(uint32_t linear) const { return bytes_[linear]; }
    [[nodiscard]] uint16_t read16(uint32_t linear) const {
        return static_cast<uint16_t>(bytes_[linear] | (bytes_[linear + 1] << 8));
    }
    [[nodiscard]] uint32_t read32(uint32_t linear) const {
        return read16(linear) | (static_cast<uint32_t>(read16(linear + 2)) << 16);
    }
    void write8(uint32_t linear, uint8_t value) { bytes_[linear] = value; }
    void write16(uint32_t linear, uint16_t value) {
        bytes_[linear] = static_cast<uint8_t>(value);
        bytes_[linear + 1] = static_cast<uint8_t>(value >> 8);
    }
    void write32(uint32_t linear, uint32_t value) {
        write16(linear, static_cast<uint16_t>(value));
        write16(linear + 2, static_cast<uint16_t>(value >> 16));
    }

    [[nodiscard]] FarPtr vector(uint8_t number) const {
        return FarPtr{read16(number * 4u + 2), read16(number * 4u)};
    }
    void set_vector(uint8_t number, FarPtr entry) {
        write16(number * 4u, entry.offset);
        write16(number * 4u + 2, entry.segment);
    }

  private:
    std::vector<uint8_t> bytes_;
};

}  // namespace emu
