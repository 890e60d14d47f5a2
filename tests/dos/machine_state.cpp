// STATE.EXE: prints what a sound program takes over and must give back: the timer's and
// the cards' interrupt vectors and the interrupt controllers' masks. Run before and after
// another program in one DOS session, the two reports must be the same.
#include "platform/platform.h"

namespace {

constexpr uint8_t VECTORS[] = {0x08, 0x0D, 0x0F, 0x72, 0x73, 0x1C};
constexpr uint16_t PIC_MASTER_MASK = 0x21;
constexpr uint16_t PIC_SLAVE_MASK = 0xA1;

}  // namespace

int main() {
    for (uint8_t vector : VECTORS) {
        const FarPtr entry = vector_get(vector);
        console_print("int %02X %04X:%04X\n", vector, entry.segment, entry.offset);
    }
    console_print("masks %02X %02X\n", port_in(PIC_MASTER_MASK), port_in(PIC_SLAVE_MASK));
    return 0;
}
