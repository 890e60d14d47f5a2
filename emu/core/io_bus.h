// The I/O address space. Devices claim port ranges; a read of a port nobody claimed returns
// 0xFF (the floating ISA bus), a write to one is lost.
#pragma once

#include <cstdint>
#include <vector>

namespace emu {

class PortDevice {
  public:
    virtual ~PortDevice() = default;
    [[nodiscard]] virtual uint8_t read(uint16_t port) = 0;
    virtual void write(uint16_t port, uint8_t value) = 0;
    // A device whose port takes a whole word at once (the GF1 data port) says so here;
    // other word accesses are split into two byte accesses, low byte first.
    [[nodiscard]] virtual bool takes_words(uint16_t /*port*/) const { return false; }
    [[nodiscard]] virtual uint16_t read_word(uint16_t port) {
        return static_cast<uint16_t>(read(port) | (read(static_cast<uint16_t>(port + 1)) << 8));
    }
    virtual void write_word(uint16_t port, uint16_t value) {
        write(port, static_cast<uint8_t>(value));
        write(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    }
};

class IoBus {
  public:
    IoBus() : owners_(65536, nullptr) {}

    // Claims ports first .. first + count - 1; false (and nothing claimed) when one of them
    // already has an owner.
    [[nodiscard]] bool claim(uint16_t first, uint32_t count, PortDevice& device);
    void release(const PortDevice& device);
    [[nodiscard]] PortDevice* owner(uint16_t port) const { return owners_[port]; }

    [[nodiscard]] uint8_t read(uint16_t port) {
        PortDevice* device = owners_[port];
        return device != nullptr ? device->read(port) : 0xFF;
    }
    void write(uint16_t port, uint8_t value) {
        PortDevice* device = owners_[port];
        if (device != nullptr) device->write(port, value);
    }
    [[nodiscard]] uint16_t read_word(uint16_t port);
    void write_word(uint16_t port, uint16_t value);

  private:
    std::vector<PortDevice*> owners_;
};

}  // namespace emu
