/*
 * Keeps one owner pointer for each port, so an access is a single lookup. Word accesses go whole
 * to a device that takes them and are otherwise split.
 */
#include "emu/core/io_bus.h"

#include <algorithm>

namespace emu {

bool IoBus::claim(uint16_t first, uint32_t count, PortDevice& device) {
    // The sum is made in 32 bits and cannot wrap: two ports from 0xFFFF give 65537 and are
    // refused.
    if (first + count > owners_.size()) return false;
    auto begin = owners_.begin() + first;
    if (std::any_of(begin, begin + count, [](PortDevice* d) { return d != nullptr; })) return false;
    std::fill(begin, begin + count, &device);
    return true;
}

void IoBus::release(const PortDevice& device) {
    std::replace(owners_.begin(), owners_.end(), const_cast<PortDevice*>(&device),
                 static_cast<PortDevice*>(nullptr));
}

uint16_t IoBus::read_word(uint16_t port) {
    PortDevice* device = owners_[port];
    if (device != nullptr && device->takes_words(port)) return device->read_word(port);
    // Each half goes to its own port's owner, so a word may span two devices; after 0xFFFF comes
    // port 0.
    return static_cast<uint16_t>(read(port) | (read(static_cast<uint16_t>(port + 1)) << 8));
}

void IoBus::write_word(uint16_t port, uint16_t value) {
    PortDevice* device = owners_[port];
    if (device != nullptr && device->takes_words(port)) {
        device->write_word(port, value);
        return;
    }
    write(port, static_cast<uint8_t>(value));
    write(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace emu
