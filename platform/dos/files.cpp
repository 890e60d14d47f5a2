// Read-only file access through DOS handles (int 21h functions 3Dh, 3Fh, 42h, 3Eh).
#include "platform/dos/real_mode.h"
#include "platform/platform.h"

namespace {

// DOS takes a near pointer as a 16-bit offset, which pairs with the data segment near_registers
// puts in DS.
uint16_t near_offset(const void* pointer) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Gives the bytes actually read, 0 at the end of the file, or -1 on failure. The 32-bit result
// keeps counts above 0x7FFF apart from -1.
int32_t read_into(int16_t file, uint16_t segment, uint16_t offset, uint16_t count) {
    RealRegisters r = near_registers(0x3F00);
    r.bx = static_cast<uint16_t>(file);
    r.cx = count;
    r.ds = segment;
    r.dx = offset;
    real_int21(&r);
    return failed(r) ? -1 : static_cast<int32_t>(r.ax);
}

}  // namespace

int16_t file_open(const char* name) {
    RealRegisters r = near_registers(0x3D00);  // read only
    r.dx = near_offset(name);
    real_int21(&r);
    return failed(r) ? int16_t{-1} : static_cast<int16_t>(r.ax);
}

int32_t file_read(int16_t file, void* buffer, uint16_t count) {
    return read_into(file, data_segment(), near_offset(buffer), count);
}

// The offset wraps inside the segment, as the host side does: a read that would run past
// offset 0xFFFF goes on at offset 0.
int32_t file_read_far(int16_t file, FarPtr buffer, uint16_t count) {
    // Bytes left before the segment ends: at offset 0xFFF0 that is 16, so a count of 40 reads 16
    // there and 24 at offset 0. Offset 0 gives 0x10000, more than any count, hence 32 bits.
    uint32_t first = 0x10000u - buffer.offset;
    if (first >= count) return read_into(file, buffer.segment, buffer.offset, count);
    int32_t got = read_into(file, buffer.segment, buffer.offset, static_cast<uint16_t>(first));
    // A short or failed first read ends the job; reading on would leave a gap in the buffer.
    if (got < static_cast<int32_t>(first)) return got;
    int32_t rest = read_into(file, buffer.segment, 0, static_cast<uint16_t>(count - first));
    return rest < 0 ? rest : got + rest;
}

int32_t file_seek(int16_t file, int32_t offset, SeekFrom from) {
    RealRegisters r = near_registers(static_cast<uint16_t>(0x4200 | static_cast<uint8_t>(from)));
    r.bx = static_cast<uint16_t>(file);
    // The offset travels as CX:DX in two's complement: -2 becomes FFFFh:FFFEh.
    r.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
    r.dx = static_cast<uint16_t>(offset);
    real_int21(&r);
    if (failed(r)) return -1;
    return static_cast<int32_t>(static_cast<uint32_t>(r.dx) << 16 | r.ax);
}

int32_t file_tell(int16_t file) {
    return file_seek(file, 0, SeekFrom::current);
}

void file_close(int16_t file) {
    RealRegisters r = near_registers(0x3E00);
    r.bx = static_cast<uint16_t>(file);
    real_int21(&r);
}
