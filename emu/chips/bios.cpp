/*
 * Fills the interrupt vector table with default handlers and keeps the BIOS tick count. The
 * constructor registers each handler as a routine at a ROM address and points a vector there.
 * Handlers reach the interrupt controllers through the bus and chain through the software
 * interrupt callback.
 */
#include "emu/chips/bios.h"

#include "emu/chips/pic.h"

namespace emu {

namespace {

constexpr uint16_t IRQ_HANDLERS_OFFSET = 0xE100;  // four bytes a line

}  // namespace

Bios::Bios(Memory& memory, IoBus& bus, Routines& routines,
           std::function<void(uint8_t)> software_interrupt)
    : memory_(memory), bus_(bus), software_interrupt_(std::move(software_interrupt)) {
    routines.add(IRET_ENTRY, [](Registers&) {});
    // Must come first, as it overwrites all 256 vectors.
    for (int number = 0; number < 256; ++number)
        memory_.set_vector(static_cast<uint8_t>(number), IRET_ENTRY);

    routines.add(TIMER_ENTRY, [this](Registers&) { timer_tick(); });
    memory_.set_vector(0x08, TIMER_ENTRY);
    for (int irq = 1; irq < 16; ++irq) {
        FarPtr entry{BIOS_SEGMENT, static_cast<uint16_t>(IRQ_HANDLERS_OFFSET + irq * 4)};
        // IRQ 5 gets vector 0Dh, IRQ 10 gets 72h.
        uint8_t vector = static_cast<uint8_t>(irq < 8 ? 0x08 + irq : 0x68 + irq);
        if (irq == 9) {
            routines.add(entry, [this](Registers&) {
                // The master's end of interrupt is left to the handler on 0Ah.
                bus_.write(PIC_SLAVE_PORT, PIC_SPECIFIC_EOI + 1);  // the slave's line 1
                software_interrupt_(0x0A);
            });
        } else {
            routines.add(entry, [this, irq](Registers&) {
                if (irq >= 8) bus_.write(PIC_SLAVE_PORT, PIC_NONSPECIFIC_EOI);
                bus_.write(PIC_MASTER_PORT, PIC_NONSPECIFIC_EOI);
            });
        }
        memory_.set_vector(vector, entry);
    }
}

void Bios::timer_tick() {
    uint32_t ticks = memory_.read32(TICKS_ADDRESS) + 1;
    if (ticks >= TICKS_PER_DAY) {
        ticks = 0;
        memory_.write8(MIDNIGHT_ADDRESS, 1);
    }
    memory_.write32(TICKS_ADDRESS, ticks);
    // The new count is already stored, so a 1Ch hook reads it; the end of interrupt waits until
    // the hook returns.
    software_interrupt_(0x1C);
    bus_.write(PIC_MASTER_PORT, PIC_NONSPECIFIC_EOI);
}

}  // namespace emu
