/*
 * Turns a format string and its arguments into pieces of text for a sink, with no buffer for the
 * whole result. Plain runs go out unchanged; each '%' has its flags, width and precision read into
 * a fresh Layout, and the conversion letter then decides which argument is taken. Numbers and
 * strings are reduced to a text and a length, and one shared routine does the padding.
 */
#include "platform/dos/format.h"

#include <cstdint>

namespace {

struct Layout {
    bool left = false;
    bool zeros = false;
    uint16_t width = 0;
    // Negative means none, which differs from an explicit 0: "%.d" and "%.0d" both set 0.
    int32_t precision = -1;  // none
};

void pad(TextSink& sink, char fill, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) sink.put(&fill, 1);
}

// The body of the field is `prefix` (a sign) and `text`, `zeros` leading zeros between them
// from the precision; the width pads with spaces, or with zeros when asked and allowed.
void put_field(TextSink& sink, const Layout& layout, const char* prefix, const char* text,
               uint32_t length, uint32_t zeros) {
    uint32_t prefix_length = prefix[0] != '\0' ? 1 : 0;
    uint32_t body = prefix_length + zeros + length;
    uint32_t fill = layout.width > body ? layout.width - body : 0;
    // Left alignment or a precision cancels the '0' flag, as in C.
    bool zero_fill = layout.zeros && !layout.left && layout.precision < 0;
    if (!layout.left && !zero_fill) pad(sink, ' ', fill);
    sink.put(prefix, prefix_length);
    // Zeros go after the sign, spaces before it: -42 has a body of 3, so "%05d" gives "-0042" and
    // "%5d" gives "  -42".
    if (zero_fill) pad(sink, '0', fill);
    pad(sink, '0', zeros);
    sink.put(text, length);
    if (layout.left) pad(sink, ' ', fill);
}

void put_number(TextSink& sink, const Layout& layout, uint32_t value, bool negative, uint8_t base,
                bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Filled from the end backwards; a 32-bit value needs at most 10 digits in base 10, the
    // smallest base used here.
    char text[12];
    uint32_t length = 0;
    char* end = text + sizeof text;
    // Runs at least once, so that 0 yields a digit.
    do {
        *--end = digits[value % base];
        value /= base;
        ++length;
    } while (value != 0);
    // As in C, the value 0 with precision 0 prints no digits, though sign and width still apply.
    if (layout.precision == 0 && length == 1 && *end == '0') length = 0;
    uint32_t wanted = layout.precision > 0 ? static_cast<uint32_t>(layout.precision) : 0;
    // "%.3d" of 7 has length 1, so 2 zeros make "007".
    uint32_t zeros = wanted > length ? wanted - length : 0;
    put_field(sink, layout, negative ? "-" : "", text + sizeof text - length, length, zeros);
}

void put_text(TextSink& sink, const Layout& layout, const char* text) {
    if (text == nullptr) text = "(null)";
    uint32_t length = 0;
    while (text[length] != '\0' &&
           (layout.precision < 0 || length < static_cast<uint32_t>(layout.precision))) {
        ++length;
    }
    put_field(sink, layout, "", text, length, 0);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the flags, width, precision and length letters after '%'.
const char* read_layout(const char* p, Layout& layout, va_list& arguments) {
    // Flags may repeat and come in any order. Leading zeros are used up here, so they never count
    // as width digits.
    for (;; ++p) {
        if (*p == '-') {
            layout.left = true;
        } else if (*p == '0') {
            layout.zeros = true;
        } else {
            break;
        }
    }
    if (*p == '*') {
        int32_t width = va_arg(arguments, int32_t);
        // A negative width from '*' means left alignment in its magnitude: -6 acts as "%-6".
        if (width < 0) {
            layout.left = true;
            width = -width;
        }
        layout.width = static_cast<uint16_t>(width);
        ++p;
    }
    while (is_digit(*p)) layout.width = static_cast<uint16_t>(layout.width * 10 + (*p++ - '0'));
    if (*p == '.') {
        ++p;
        layout.precision = 0;
        if (*p == '*') {
            // A negative value here counts as no precision.
            layout.precision = va_arg(arguments, int32_t);
            ++p;
        }
        while (is_digit(*p)) layout.precision = layout.precision * 10 + (*p++ - '0');
    }
    while (*p == 'l' || *p == 'h') ++p;
    return p;
}

}  // namespace

void format_text(TextSink& sink, const char* format, va_list arguments) {
    va_list list;
    // A local copy can be passed by reference to read_layout, so '*' arguments and converted
    // values advance the same list.
    va_copy(list, arguments);
    const char* p = format;
    while (*p != '\0') {
        const char* run = p;
        while (*p != '\0' && *p != '%') ++p;
        sink.put(run, static_cast<size_t>(p - run));
        if (*p == '\0') break;
        const char* start = p++;
        Layout layout;
        p = read_layout(p, layout, list);
        char conversion = *p;
        // When the format ends inside a conversion, p stays on the NUL so the loop stops; "100%"
        // still shows its '%' through the default case.
        if (conversion != '\0') ++p;
        switch (conversion) {
            case 'd':
            case 'i': {
                int32_t value = va_arg(list, int32_t);
                // Negated as unsigned, since -2147483648 has no positive int32_t.
                uint32_t magnitude =
                    value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
                put_number(sink, layout, magnitude, value < 0, 10, false);
                break;
            }
            case 'u':
                put_number(sink, layout, va_arg(list, uint32_t), false, 10, false);
                break;
            case 'x':
            case 'X':
                put_number(sink, layout, va_arg(list, uint32_t), false, 16, conversion == 'X');
                break;
            case 'c': {
                char c = static_cast<char>(va_arg(list, int32_t));
                // The length is given as 1, so a NUL character is put out too.
                put_field(sink, layout, "", &c, 1, 0);
                break;
            }
            case 's':
                put_text(sink, layout, va_arg(list, const char*));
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
