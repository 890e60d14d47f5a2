// The current folder as DOS names it (int 21h functions 19h and 47h: the drive, then the
// path on it). DOS has no folder of installed data: a program's files lie beside it.
#include "platform/dos/real_mode.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t PATH_BYTES = 64;  // what function 47h writes at most

// "C:\" and the path function 47h gives, which starts without a backslash.
char folder[3 + PATH_BYTES + 1];

}  // namespace

const char* current_folder() {
    RealRegisters drive = near_registers(0x1900);
    real_int21(&drive);
    folder[0] = static_cast<char>('A' + (drive.ax & 0xFF));
    folder[1] = ':';
    folder[2] = '\\';
    RealRegisters path = near_registers(0x4700);
    path.dx = 0;  // the current drive
    path.si = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(folder + 3));
    real_int21(&path);
    if (failed(path)) folder[3] = '\0';
    return folder;
}

const char* data_folder() {
    return nullptr;
}
