// The host side of the machine seam: every platform operation is forwarded to one installed
// backend. The virtual PC (emu/Machine) is the usual one; tests put their own in front of it
// (see recording_backend.h) or build a machine of their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

class PlatformBackend {
  public:
    PlatformBackend() = default;
    PlatformBackend(const PlatformBackend&) = delete;
    PlatformBackend& operator=(const PlatformBackend&) = delete;
    virtual ~PlatformBackend() = default;

    // 1 MiB + 64 KiB of conventional memory; `platform_memory` points here while installed.
    [[nodiscard]] virtual uint8_t* memory() = 0;

    [[nodiscard]] virtual uint8_t port_in(uint16_t port) = 0;
    [[nodiscard]] virtual uint16_t port_in_word(uint16_t port) = 0;
    virtual void port_out(uint16_t port, uint8_t value) = 0;
    virtual void port_out_word(uint16_t port, uint16_t value) = 0;

    [[nodiscard]] virtual FarPtr vector_get(uint8_t number) = 0;
    virtual void vector_set(uint8_t number, FarPtr entry) = 0;
    [[nodiscard]] virtual FarPtr vector_entry(InterruptHandler handler) = 0;
    virtual void vector_call(FarPtr entry) = 0;
    [[nodiscard]] virtual uint16_t interrupts_disable() = 0;
    virtual void interrupts_restore(uint16_t state) = 0;
    virtual void interrupts_enable() = 0;
    virtual void int67(Registers& registers) = 0;

    [[nodiscard]] virtual uint16_t dos_alloc(uint32_t bytes) = 0;
    [[nodiscard]] virtual bool dos_resize(uint16_t segment, uint32_t bytes) = 0;
    virtual void dos_free(uint16_t segment) = 0;

    [[nodiscard]] virtual int16_t file_open(const char* name) = 0;
    [[nodiscard]] virtual int32_t file_read(int16_t file, void* buffer, uint16_t count) = 0;
    [[nodiscard]] virtual int32_t file_seek(int16_t file, int32_t offset, SeekFrom from) = 0;
    [[nodiscard]] virtual int32_t file_tell(int16_t file) = 0;
    virtual void file_close(int16_t file) = 0;

    // Text already formatted by the seam.
    virtual void console_write(const char* text, size_t length) = 0;
    [[nodiscard]] virtual const char* env_get(const char* name) = 0;
    [[nodiscard]] virtual int key_read() = 0;
    virtual void break_handler_set(BreakHandler handler) = 0;
    virtual void exit_routine_add(void (*routine)()) = 0;
};

// Makes `backend` serve the seam and returns the one it replaces (null: none yet). Passing
// null goes back to the default machine, which is built at the first platform call.
PlatformBackend* platform_install(PlatformBackend* backend);

// The backend currently serving the seam.
[[nodiscard]] PlatformBackend& platform_backend();

// The machine a program gets when nothing was installed: configured from the environment,
// built on first use, shut down (exit routines, sinks, terminal) when the program exits.
// Defined by emu/.
[[nodiscard]] PlatformBackend& platform_default_backend();

// Installs a backend for the lifetime of a scope, then puts the previous one back.
class PlatformInstall {
  public:
    explicit PlatformInstall(PlatformBackend& backend) : previous_(platform_install(&backend)) {}
    PlatformInstall(const PlatformInstall&) = delete;
    PlatformInstall& operator=(const PlatformInstall&) = delete;
    ~PlatformInstall() { platform_install(previous_); }

  private:
    PlatformBackend* previous_;
};
