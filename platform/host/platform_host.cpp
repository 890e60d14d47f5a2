// The seam's operations on the host: each one forwards to the installed backend.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/backend.h"

uint8_t* platform_memory = nullptr;

namespace {

PlatformBackend* installed = nullptr;

}  // namespace

PlatformBackend* platform_install(PlatformBackend* backend) {
    PlatformBackend* previous = installed;
    installed = backend;
    platform_memory = backend != nullptr ? backend->memory() : nullptr;
    return previous;
}

PlatformBackend& platform_backend() {
    if (installed == nullptr) platform_install(&platform_default_backend());
    return *installed;
}

uint8_t port_in(uint16_t port) {
    return platform_backend().port_in(port);
}
uint16_t port_in_word(uint16_t port) {
    return platform_backend().port_in_word(port);
}
void port_out(uint16_t port, uint8_t value) {
    platform_backend().port_out(port, value);
}
void port_out_word(uint16_t port, uint16_t value) {
    platform_backend().port_out_word(port, value);
}

FarPtr vector_get(uint8_t number) {
    return platform_backend().vector_get(number);
}
void vector_set(uint8_t number, FarPtr entry) {
    platform_backend().vector_set(number, entry);
}
FarPtr vector_entry(InterruptHandler handler) {
    return platform_backend().vector_entry(handler);
}
void vector_call(FarPtr entry) {
    platform_backend().vector_call(entry);
}
uint16_t interrupts_disable() {
    return platform_backend().interrupts_disable();
}
void interrupts_restore(uint16_t state) {
    platform_backend().interrupts_restore(state);
}
void interrupts_enable() {
    platform_backend().interrupts_enable();
}
void int67(Registers& registers) {
    platform_backend().int67(registers);
}

uint16_t dos_alloc(uint32_t bytes) {
    return platform_backend().dos_alloc(bytes);
}
bool dos_resize(uint16_t segment, uint32_t bytes) {
    return platform_backend().dos_resize(segment, bytes);
}
void dos_free(uint16_t segment) {
    platform_backend().dos_free(segment);
}

int16_t file_open(const char* name) {
    return platform_backend().file_open(name);
}
int32_t file_read(int16_t file, void* buffer, uint16_t count) {
    return platform_backend().file_read(file, buffer, count);
}
int32_t file_read_far(int16_t file, FarPtr buffer, uint16_t count) {
    // The offset wraps inside the segment, as the real-mode copy into it would.
    PlatformBackend& backend = platform_backend();
    uint32_t first = std::min<uint32_t>(count, 0x10000u - buffer.offset);
    int32_t got = backend.file_read(file, backend.memory() + far_linear(buffer),
                                    static_cast<uint16_t>(first));
    if (got < static_cast<int32_t>(first) || first == count) return got;
    int32_t rest = backend.file_read(file, backend.memory() + far_linear(FarPtr{buffer.segment, 0}),
                                     static_cast<uint16_t>(count - first));
    return rest < 0 ? rest : got + rest;
}
int32_t file_seek(int16_t file, int32_t offset, SeekFrom from) {
    return platform_backend().file_seek(file, offset, from);
}
int32_t file_tell(int16_t file) {
    return platform_backend().file_tell(file);
}
void file_close(int16_t file) {
    platform_backend().file_close(file);
}

void console_print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    console_vprint(format, arguments);
    va_end(arguments);
}

// Text needs no machine: until a program first uses one, it goes straight to standard
// output (as the default machine would put it), so a program that only prints its usage
// never builds a machine, never opens a sound device and never writes a sound file.
namespace {

void console_write(const char* text, size_t length) {
    if (installed == nullptr) {
        std::fwrite(text, 1, length, stdout);
        std::fflush(stdout);
        return;
    }
    installed->console_write(text, length);
}

}  // namespace

void console_vprint(const char* format, va_list arguments) {
    char small[256];
    va_list again;
    va_copy(again, arguments);
    int length = std::vsnprintf(small, sizeof small, format, arguments);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        console_write(small, static_cast<size_t>(length));
    } else {
        std::vector<char> large(static_cast<size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        console_write(large.data(), static_cast<size_t>(length));
    }
    va_end(again);
}

// Error notes go straight to standard error: they are the host's, not the virtual PC's.
void console_error_print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

const char* current_folder() {
    static const std::string folder = [] {
        std::error_code error;
        std::filesystem::path path = std::filesystem::current_path(error);
        return error ? std::string(".") : path.string();
    }();
    return folder.c_str();
}

// Installed, the program lies in <prefix>/bin and its data in <prefix>/share/tunekit: the
// build says how the one is reached from the other.
const char* data_folder() {
    static const std::string folder = [] {
        std::error_code error;
        std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) return std::string();
        std::filesystem::path data = program.parent_path() / TUNEKIT_DATA_FROM_PROGRAM;
        if (!std::filesystem::is_directory(data, error)) return std::string();
        return data.lexically_normal().string();
    }();
    return folder.empty() ? nullptr : folder.c_str();
}

const char* env_get(const char* name) {
    return platform_backend().env_get(name);
}
int key_read() {
    return platform_backend().key_read();
}
void break_handler_set(BreakHandler handler) {
    platform_backend().break_handler_set(handler);
}
void exit_routine_add(void (*routine)()) {
    platform_backend().exit_routine_add(routine);
}
