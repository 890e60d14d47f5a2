// The card's own sample memory (DRAM): up to four 256 KiB banks on a 20-bit address bus.
// Addresses past the installed banks read 0xFF (nothing drives the data lines) and lose
// what is written to them, so the driver's size test finds exactly the configured banks.
#pragma once

#include <cstdint>
#include <vector>

namespace emu {

inline constexpr uint32_t GF1_ADDRESS_MASK = 0xFFFFF;
inline constexpr uint32_t GF1_BANK_BYTES = 0x40000;

class Gf1Memory {
  public:
    explicit Gf1Memory(uint32_t bytes) : bytes_(bytes, 0) {}

    [[nodiscard]] uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
    [[nodiscard]] uint8_t read(uint32_t address) const {
        address &= GF1_ADDRESS_MASK;
        return address < bytes_.size() ? bytes_[address] : 0xFF;
    }
    void write(uint32_t address, uint8_t value) {
        address &= GF1_ADDRESS_MASK;
        if (address < bytes_.size()) bytes_[address] = value;
    }

    // Signed sample data, scaled to 16 bits. An 8-bit voice addresses bytes; a 16-bit voice
    // addresses words within its 256 KiB bank: byte = (a & C0000h) | ((a & 1FFFFh) << 1).
    [[nodiscard]] int32_t sample8(uint32_t address) const {
        return static_cast<int8_t>(read(address)) * 256;
    }
    [[nodiscard]] int32_t sample16(uint32_t address) const {
        uint32_t byte = (address & 0xC0000) | ((address & 0x1FFFF) << 1);
        return static_cast<int16_t>(read(byte) | (read(byte + 1) << 8));
    }

  private:
    std::vector<uint8_t> bytes_;
};

}  // namespace emu
