// The "BLASTER" environment variable: the letters that say where a Sound Blaster sits.
#pragma once

#include <cstdint>

constexpr uint16_t BLASTER_NO_PORT = 0xFFFF;
constexpr uint8_t BLASTER_NO_NUMBER = 0xFF;

struct BlasterConfig {
    uint16_t base_port;  // A, hexadecimal
    uint8_t irq;         // I, decimal
    uint8_t low_dma;     // D, decimal
    uint8_t high_dma;    // H, decimal
};

// Reads the letters A, I, D and H of `text`, case-insensitively; any other letter's
// hexadecimal number is skipped. A letter without digits, or with a number its field cannot
// hold (an IRQ above 15, a channel above 7, a port above FFFF), leaves the field unset.
[[nodiscard]] BlasterConfig blaster_parse(const char* text);

// The card can be used: base port, IRQ and low DMA are all given.
[[nodiscard]] bool blaster_complete(const BlasterConfig& config);
