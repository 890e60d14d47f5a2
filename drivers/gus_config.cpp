// Reading "ULTRASND" as the C library's scanf would read "%hx,%hd,%hd,%hd,%hd": each number
// may follow white space and a sign (a hexadecimal one also "0x"), keeps its low 16 bits,
// and the commas must follow the numbers directly. Text after the fifth number is ignored.
#include "drivers/gus.h"

namespace {

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

bool scan_number(const char*& text, unsigned radix, uint16_t& value) {
    while (is_space(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (radix == 16 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        digit_value(text[2]) < 16)
        text += 2;
    if (digit_value(*text) >= static_cast<int>(radix)) return false;
    uint16_t result = 0;
    for (int digit; (digit = digit_value(*text)) < static_cast<int>(radix); ++text)
        result = static_cast<uint16_t>(result * radix + static_cast<unsigned>(digit));
    value = negative ? static_cast<uint16_t>(0u - result) : result;
    return true;
}

bool scan_comma(const char*& text) {
    if (*text != ',') return false;
    ++text;
    return true;
}

}  // namespace

bool gus_parse_config(const char* text, GusConfig& config) {
    uint16_t fields[5];
    for (int i = 0; i < 5; ++i) {
        if (i > 0 && !scan_comma(text)) return false;
        if (!scan_number(text, i == 0 ? 16 : 10, fields[i])) return false;
    }
    config.base_port = fields[0];
    config.play_dma = static_cast<int16_t>(fields[1]);
    config.record_dma = static_cast<int16_t>(fields[2]);
    config.gf1_irq = static_cast<int16_t>(fields[3]);
    config.midi_irq = static_cast<int16_t>(fields[4]);
    return true;
}
