/*
 * Copies the command tail from the PSP into a static buffer once and splits it there. The words
 * are pointers into that buffer, so it must stay unchanged while they are in use.
 */
#include "platform/dos/arguments.h"

#include "platform/dos/real_mode.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t PSP_TAIL_LENGTH = 0x80;
constexpr uint16_t PSP_TAIL = 0x81;
constexpr uint8_t TAIL_MAX = 127;

char tail[TAIL_MAX + 1];
Arguments arguments{};
bool read = false;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The tail ends at its length or at the CR that DOS puts behind it.
void copy_tail() {
    uint8_t length = far_read8(FarPtr{dos_psp_segment, PSP_TAIL_LENGTH});
    // Leaves room for the terminator in the 128-byte buffer.
    if (length > TAIL_MAX) length = TAIL_MAX;
    uint8_t i = 0;
    for (; i < length; ++i) {
        const char c = static_cast<char>(
            far_read8(FarPtr{dos_psp_segment, static_cast<uint16_t>(PSP_TAIL + i)}));
        if (c == '\r') break;
        tail[i] = c;
    }
    tail[i] = 0;
}

void split_tail() {
    for (char* p = tail; *p != 0 && arguments.count < ARGUMENTS_MAX;) {
        if (is_blank(*p)) {
            *p++ = 0;
            continue;
        }
        arguments.words[arguments.count++] = p;
        while (*p != 0 && !is_blank(*p)) ++p;
    }
}

}  // namespace

const Arguments& program_arguments() {
    // Splitting appends to the count without resetting it, so a second run would go on from the
    // first one's words.
    if (!read) {
        copy_tail();
        split_tail();
        read = true;
    }
    return arguments;
}
