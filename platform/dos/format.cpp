#include "platform/dos/format.h"

#include <cstdint>

namespace {

struct Spec {
    bool left = false;
    bool zeros = false;
    uint16_t width = 0;
    int32_t precision = -1;  // none
};

void pad(TextSink& sink, char fill, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) sink.put(&fill, 1);
}

// The body of the field is `prefix` (a sign) and `text`, `zeros` leading zeros between them
// from the precision; the width pads with spaces, or with zeros when asked and allowed.
void put_field(TextSink& sink, const Spec& spec, const char* prefix, const char* text,
               uint32_t length, uint32_t zeros) {
    uint32_t prefix_length = prefix[0] != '\0' ? 1 : 0;
    uint32_t body = prefix_length + zeros + length;
    uint32_t fill = spec.width > body ? spec.width - body : 0;
    bool zero_fill = spec.zeros && !spec.left && spec.precision < 0;
    if (!spec.left && !zero_fill) pad(sink, ' ', fill);
    sink.put(prefix, prefix_length);
    if (zero_fill) pad(sink, '0', fill);
    pad(sink, '0', zeros);
    sink.put(text, length);
    if (spec.left) pad(sink, ' ', fill);
}

void put_number(TextSink& sink, const Spec& spec, uint32_t value, bool negative, uint8_t base,
                bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[12];
    uint32_t length = 0;
    char* end = text + sizeof text;
    do {
        *--end = digits[value % base];
        value /= base;
        ++length;
    } while (value != 0);
    if (spec.precision == 0 && length == 1 && *end == '0') length = 0;
    uint32_t wanted = spec.precision > 0 ? static_cast<uint32_t>(spec.precision) : 0;
    uint32_t zeros = wanted > length ? wanted - length : 0;
    put_field(sink, spec, negative ? "-" : "", text + sizeof text - length, length, zeros);
}

void put_text(TextSink& sink, const Spec& spec, const char* text) {
    if (text == nullptr) text = "(null)";
    uint32_t length = 0;
    while (text[length] != '\0' &&
           (spec.precision < 0 || length < static_cast<uint32_t>(spec.precision))) {
        ++length;
    }
    put_field(sink, spec, "", text, length, 0);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the flags, width, precision and length letters after '%'.
const char* read_spec(const char* p, Spec& spec, va_list& arguments) {
    for (;; ++p) {
        if (*p == '-') {
            spec.left = true;
        } else if (*p == '0') {
            spec.zeros = true;
        } else {
            break;
        }
    }
    if (*p == '*') {
        int32_t width = va_arg(arguments, int32_t);
        if (width < 0) {
            spec.left = true;
            width = -width;
        }
        spec.width = static_cast<uint16_t>(width);
        ++p;
    }
    while (is_digit(*p)) spec.width = static_cast<uint16_t>(spec.width * 10 + (*p++ - '0'));
    if (*p == '.') {
        ++p;
        spec.precision = 0;
        if (*p == '*') {
            spec.precision = va_arg(arguments, int32_t);
            ++p;
        }
        while (is_digit(*p)) spec.precision = spec.precision * 10 + (*p++ - '0');
    }
    while (*p == 'l' || *p == 'h') ++p;
    return p;
}

}  // namespace

void format_text(TextSink& sink, const char* format, va_list arguments) {
    va_list list;
    va_copy(list, arguments);
    const char* p = format;
    while (*p != '\0') {
        const char* run = p;
        while (*p != '\0' && *p != '%') ++p;
        sink.put(run, static_cast<size_t>(p - run));
        if (*p == '\0') break;
        const char* start = p++;
        Spec spec;
        p = read_spec(p, spec, list);
        char conversion = *p;
        if (conversion != '\0') ++p;
        switch (conversion) {
            case 'd':
            case 'i': {
                int32_t value = va_arg(list, int32_t);
                uint32_t magnitude =
                    value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
                put_number(sink, spec, magnitude, value < 0, 10, false);
                break;
            }
            case 'u':
                put_number(sink, spec, va_arg(list, uint32_t), false, 10, false);
                break;
            case 'x':
            case 'X':
                put_number(sink, spec, va_arg(list, uint32_t), false, 16, conversion == 'X');
                break;
            case 'c': {
                char c = static_cast<char>(va_arg(list, int32_t));
                put_field(sink, spec, "", &c, 1, 0);
                break;
            }
            case 's':
                put_text(sink, spec, va_arg(list, const char*));
                break;
            case '%':
                sink.put("%", 1);
                break;
            default:  // not a conversion of ours: shown as written
                sink.put(start, static_cast<size_t>(p - start));
                break;
        }
    }
    va_end(list);
}
