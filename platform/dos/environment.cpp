// The environment: the block whose segment the PSP holds at offset 2Ch, a list of
// "NAME=value" strings ended by an empty one. Callers keep the returned pointer, so values
// are copied once into near memory.
#include "platform/dos/environment.h"

#include <new>

#include "platform/dos/real_mode.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t PSP_ENVIRONMENT = 0x2C;
constexpr uint16_t LARGEST_ENVIRONMENT = 0x8000;  // what DOS allows

char* environment = nullptr;  // the strings, each NUL-ended, then an empty one

uint16_t environment_segment() {
    return far_read16(FarPtr{dos_psp_segment, PSP_ENVIRONMENT});
}

uint8_t byte_at(uint16_t segment, uint16_t offset) {
    return far_read8(FarPtr{segment, offset});
}

// The length of the strings up to and including the final empty one; 0 when no end is found.
uint16_t block_length(uint16_t segment) {
    if (byte_at(segment, 0) == 0) return 1;
    for (uint16_t at = 1; at < LARGEST_ENVIRONMENT; ++at) {
        if (byte_at(segment, at) == 0 && byte_at(segment, static_cast<uint16_t>(at - 1)) == 0) {
            return static_cast<uint16_t>(at + 1);
        }
    }
    return 0;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// DOS keeps names in capitals; a name is matched without regard to case.
const char* value_after(const char* entry, const char* name) {
    while (*name != '\0' && upper(*entry) == upper(*name)) {
        ++entry;
        ++name;
    }
    return *name == '\0' && *entry == '=' ? entry + 1 : nullptr;
}

}  // namespace

void environment_load() {
    uint16_t segment = environment_segment();
    if (segment == 0) return;
    uint16_t length = block_length(segment);
    if (length == 0) return;
    environment = new (std::nothrow) char[length];
    if (environment == nullptr) return;
    for (uint16_t i = 0; i < length; ++i) environment[i] = static_cast<char>(byte_at(segment, i));
}

const char* env_get(const char* name) {
    if (environment == nullptr) return nullptr;
    for (const char* entry = environment; *entry != '\0';) {
        const char* value = value_after(entry, name);
        if (value != nullptr) return value;
        while (*entry != '\0') ++entry;
        ++entry;
    }
    return nullptr;
}
