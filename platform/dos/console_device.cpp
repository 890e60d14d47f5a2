// int 21h function 4400h: bit 7 of the device word marks a device, bit 1 the console output.
#include "platform/dos/console_device.h"

#include "platform/dos/real_mode.h"

namespace {

constexpr uint16_t STANDARD_OUTPUT = 1;
constexpr uint16_t IS_DEVICE = 0x80;
constexpr uint16_t IS_CONSOLE_OUTPUT = 0x02;

}  // namespace

bool standard_output_is_console() {
    RealRegisters r = near_registers(0x4400);
    r.bx = STANDARD_OUTPUT;
    real_int21(&r);
    return !failed(r) && (r.dx & IS_DEVICE) != 0 && (r.dx & IS_CONSOLE_OUTPUT) != 0;
}
