/*
 * Turns a settings string such as "A220 I5 D1" into port, IRQ and DMA numbers in one pass from
 * left to right. The parser takes a letter and lends its cursor to the digit reader, which leaves
 * it on the first non-digit, where the loop resumes. Fields begin as unset markers and change only
 * when a number fits, which is what the completeness check relies on.
 */
#include "drivers/sb_blaster.h"

namespace {

constexpr uint8_t LAST_IRQ = 15;
constexpr uint8_t LAST_DMA = 7;
// Digits beyond this are still consumed, but the value no longer grows, so a long number
// never wraps round into a plausible one.
constexpr uint32_t VALUE_CAP = 0x1000000;

struct Number {
    uint32_t value;
    bool present;
};

// Gives -1 for the terminating zero too, so a number at the end of the text stops there.
int digit_value(char c, uint32_t radix) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value >= 0 && static_cast<uint32_t>(value) < radix ? value : -1;
}

// Consumes the digits at `cursor` and leaves it on the first character after them.
Number read_number(const char*& cursor, uint32_t radix) {
    Number number{0, false};
    for (int digit = digit_value(*cursor, radix); digit >= 0; digit = digit_value(*cursor, radix)) {
        // The largest value still extended, FFFFFFh, becomes at most FFFFFFFh in hexadecimal, well
        // inside 32 bits.
        if (number.value < VALUE_CAP) number.value = number.value * radix + digit;
        number.present = true;
        ++cursor;
    }
    return number;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A rejected number keeps what an earlier letter stored: "I5 I99" leaves IRQ 5.
void store_small(uint8_t& field, Number number, uint8_t last) {
    if (number.present && number.value <= last) field = static_cast<uint8_t>(number.value);
}

}  // namespace

BlasterConfig blaster_parse(const char* text) {
    BlasterConfig config{BLASTER_NO_PORT, BLASTER_NO_NUMBER, BLASTER_NO_NUMBER, BLASTER_NO_NUMBER};
    const char* cursor = text;
    while (*cursor != '\0') {
        char letter = upper(*cursor++);
        if (letter == ' ' || letter == '\t') continue;
        switch (letter) {
            case 'A': {
                Number port = read_number(cursor, 16);
                // FFFFh itself is refused because it marks an unset port.
                if (port.present && port.value < BLASTER_NO_PORT)
                    config.base_port = static_cast<uint16_t>(port.value);
                break;
            }
            case 'I':
                store_small(config.irq, read_number(cursor, 10), LAST_IRQ);
                break;
            case 'D':
                store_small(config.low_dma, read_number(cursor, 10), LAST_DMA);
                break;
            case 'H':
                store_small(config.high_dma, read_number(cursor, 10), LAST_DMA);
                break;
            // The digits must be consumed here: in "P3D0" the D would otherwise set the low DMA
            // channel to 0.
            default:
                (void)read_number(cursor, 16);
                break;
        }
    }
    return config;
}

bool blaster_complete(const BlasterConfig& config) {
    return config.base_port != BLASTER_NO_PORT && config.irq != BLASTER_NO_NUMBER &&
           config.low_dma != BLASTER_NO_NUMBER;
}
