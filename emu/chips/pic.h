// The two 8259A interrupt controllers of an AT: master at 20h/21h (IRQ 0-7), slave at
// A0h/A1h (IRQ 8-15) on the master's input 2. Edge-triggered requests, fixed priority
// (IRQ 0 highest, the slave's lines in place of IRQ 2), normal and automatic end of
// interrupt, IRR/ISR reads through OCW3. Rotation commands end the interrupt without
// rotating, and poll mode and the special mask mode are not there: PC drivers of this
// kind never use them.
#pragma once

#include <cstdint>

#include "emu/core/faults.h"
#include "emu/core/io_bus.h"

namespace emu {

// Where the pair sits and what a handler sends when it is done (8259A data sheet, OCW2):
// each controller's command port, with its data port one above.
inline constexpr uint16_t PIC_MASTER_PORT = 0x20;
inline constexpr uint16_t PIC_SLAVE_PORT = 0xA0;
inline constexpr uint8_t PIC_NONSPECIFIC_EOI = 0x20;
inline constexpr uint8_t PIC_SPECIFIC_EOI = 0x60;  // plus the line

class Pic8259 {
  public:
    void write_command(uint8_t value);
    void write_data(uint8_t value);
    [[nodiscard]] uint8_t read_command() const { return read_isr_ ? isr_ : irr_; }
    [[nodiscard]] uint8_t read_data() const { return imr_; }

    // The line that the next acknowledge would take, with `extra` requests (the slave's
    // output on the master) added to the latched ones; -1 when none may interrupt.
    [[nodiscard]] int next_line(uint8_t extra = 0) const;
    // Takes `line`: clears its request, marks it in service. Returns the vector.
    uint8_t acknowledge(int line);

    // A rising edge on `line`; false when its earlier request was still pending.
    bool request(int line);
    void withdraw(int line) { irr_ = static_cast<uint8_t>(irr_ & ~(1u << line)); }

    [[nodiscard]] uint8_t irr() const { return irr_; }
    [[nodiscard]] uint8_t isr() const { return isr_; }
    [[nodiscard]] uint8_t imr() const { return imr_; }
    [[nodiscard]] uint8_t vector_base() const { return vector_base_; }

  private:
    void end_of_interrupt(int line);

    uint8_t irr_ = 0;
    uint8_t isr_ = 0;
    uint8_t imr_ = 0xFF;
    uint8_t vector_base_ = 0;
    uint8_t init_step_ = 0;  // the initialisation word expected next at the data port
    bool single_ = false;
    bool needs_icw4_ = false;
    bool auto_eoi_ = false;
    bool read_isr_ = false;
};

class PicPair : public PortDevice {
  public:
    // Programmed as the BIOS leaves them: vectors 08h and 70h, the slave on input 2, the
    // timer, keyboard, cascade and floppy open on the master, IRQ 9 open on the slave.
    explicit PicPair(FaultCounters& faults);

    // The device's interrupt line goes high (a request on its rising edge) or low (a request
    // not yet taken is withdrawn). IRQ 2 arrives as IRQ 9, as on every AT.
    void raise(int irq);
    void lower(int irq);
    // A short low pulse on a line that is otherwise high: `count` edges at once, of which
    // all but the first are dropped when nothing took the first.
    void pulse(int irq, uint64_t count = 1);

    [[nodiscard]] bool pending() const;
    // Takes the highest pending request and returns its vector (only when pending()).
    uint8_t acknowledge();

    [[nodiscard]] Pic8259& master() { return master_; }
    [[nodiscard]] Pic8259& slave() { return slave_; }

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

  private:
    [[nodiscard]] static int line_of(int irq) { return irq == 2 ? 9 : irq; }
    [[nodiscard]] Pic8259& chip(int line) { return line < 8 ? master_ : slave_; }
    [[nodiscard]] uint8_t cascade() const { return slave_.next_line() >= 0 ? 0x04 : 0; }
    void latch_edge(int line);

    FaultCounters& faults_;
    Pic8259 master_;
    Pic8259 slave_;
    uint16_t lines_ = 0;  // the level of each device's line
};

}  // namespace emu
