/*
 * Turns changes on device lines into interrupt vectors. A rising edge latches a request; each
 * query then weighs requests, mask and in-service bits afresh, and an acknowledge moves the line
 * from requested to in service until the handler ends it. The slave's result reaches the master as
 * a live extra request on input 2, not latched there.
 */
#include "emu/chips/pic.h"

namespace emu {

void Pic8259::write_command(uint8_t value) {
    if (value & 0x10) {  // ICW1 starts the initialisation sequence
        single_ = (value & 0x02) != 0;
        needs_icw4_ = (value & 0x01) != 0;
        auto_eoi_ = false;
        imr_ = 0;
        isr_ = 0;
        irr_ = 0;
        read_isr_ = false;
        init_step_ = 2;
        return;
    }
    if (value & 0x08) {  // OCW3
        if (value & 0x02) read_isr_ = (value & 0x01) != 0;
        return;
    }
    switch (value >> 5) {  // OCW2
        case 1:            // non-specific end of interrupt
        case 5:            // the same, with rotation
            // The lowest line in service has the highest priority and is the one ended; with none
            // in service nothing changes.
            for (int line = 0; line < 8; ++line) {
                if (isr_ & (1u << line)) {
                    end_of_interrupt(line);
                    break;
                }
            }
            break;
        case 3:  // specific end of interrupt
        case 7:  // the same, with rotation
            end_of_interrupt(value & 7);
            break;
        default:
            break;
    }
}

void Pic8259::write_data(uint8_t value) {
    switch (init_step_) {
        case 2:
            vector_base_ = static_cast<uint8_t>(value & 0xF8);
            // A single chip skips ICW3. Once the step is back at 0, data writes set the mask.
            init_step_ = single_ ? (needs_icw4_ ? 4 : 0) : 3;
            return;
        case 3:
            init_step_ = needs_icw4_ ? 4 : 0;
            return;
        case 4:
            auto_eoi_ = (value & 0x02) != 0;
            init_step_ = 0;
            return;
        default:
            imr_ = value;  // OCW1
    }
}

int Pic8259::next_line(uint8_t extra) const {
    uint8_t requests = static_cast<uint8_t>((irr_ | extra) & ~imr_);
    for (int line = 0; line < 8; ++line) {
        uint8_t bit = static_cast<uint8_t>(1u << line);
        if (isr_ & bit) return -1;  // an interrupt of this or higher priority is in service
        if (requests & bit) return line;
    }
    return -1;
}

uint8_t Pic8259::acknowledge(int line) {
    uint8_t bit = static_cast<uint8_t>(1u << line);
    irr_ = static_cast<uint8_t>(irr_ & ~bit);
    // With automatic end of interrupt the line is not held, so lower ones can follow at once.
    if (!auto_eoi_) isr_ = static_cast<uint8_t>(isr_ | bit);
    return static_cast<uint8_t>(vector_base_ + line);
}

bool Pic8259::request(int line) {
    uint8_t bit = static_cast<uint8_t>(1u << line);
    bool was_pending = (irr_ & bit) != 0;
    irr_ = static_cast<uint8_t>(irr_ | bit);
    return !was_pending;
}

void Pic8259::end_of_interrupt(int line) {
    isr_ = static_cast<uint8_t>(isr_ & ~(1u << line));
}

PicPair::PicPair(FaultCounters& faults) : faults_(faults) {
    master_.write_command(0x11);
    for (int value : {0x08, 0x04, 0x01, 0xB8}) master_.write_data(static_cast<uint8_t>(value));
    slave_.write_command(0x11);
    for (int value : {0x70, 0x02, 0x01, 0xFD}) slave_.write_data(static_cast<uint8_t>(value));
}

void PicPair::raise(int irq) {
    int line = line_of(irq);
    uint16_t bit = static_cast<uint16_t>(1u << line);
    if (lines_ & bit) return;  // already high: no new edge
    lines_ = static_cast<uint16_t>(lines_ | bit);
    latch_edge(line);
}

void PicPair::lower(int irq) {
    int line = line_of(irq);
    lines_ = static_cast<uint16_t>(lines_ & ~(1u << line));
    // Only the request goes; a line already in service stays so until its end of interrupt.
    chip(line).withdraw(line & 7);
}

void PicPair::pulse(int irq, uint64_t count) {
    if (count == 0) return;
    int line = line_of(irq);
    lines_ = static_cast<uint16_t>(lines_ | (1u << line));
    latch_edge(line);
    // For a count of 3, two edges are lost here, and latch_edge counts the first as well if a
    // request was still pending.
    faults_.dropped_irqs += count - 1;
}

void PicPair::latch_edge(int line) {
    if (!chip(line).request(line & 7)) ++faults_.dropped_irqs;
}

bool PicPair::pending() const {
    return master_.next_line(cascade()) >= 0;
}

uint8_t PicPair::acknowledge() {
    int line = master_.next_line(cascade());
    if (line != 2) return master_.acknowledge(line);
    master_.acknowledge(2);
    return slave_.acknowledge(slave_.next_line());
}

uint8_t PicPair::read(uint16_t port) {
    Pic8259& pic = port < PIC_SLAVE_PORT ? master_ : slave_;
    return (port & 1) ? pic.read_data() : pic.read_command();
}

void PicPair::write(uint16_t port, uint8_t value) {
    Pic8259& pic = port < PIC_SLAVE_PORT ? master_ : slave_;
    if (port & 1) {
        pic.write_data(value);
    } else {
        pic.write_command(value);
    }
}

}  // namespace emu
