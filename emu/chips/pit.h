// The 8254 interval timer at ports 40h-43h, and port 61h whose bit 0 is counter 2's gate
// and bit 5 its output. Counter 0's output is IRQ 0. Counts follow from the time since each
// counter was loaded rather than being stepped, so a read anywhere between two platform
// calls sees the exact count, and deadlines fall on exact input clocks. BCD counting is
// taken as binary (no PC program here uses it); the speaker is not heard.
#pragma once

#include <array>
#include <cstdint>

#include "emu/chips/pic.h"
#include "emu/core/clock.h"
#include "emu/core/io_bus.h"
#include "emu/core/scheduler.h"

namespace emu {

class Pit8254 : public PortDevice, public TimedDevice {
  public:
    // Counter 0 as the BIOS leaves it (mode 3, 65536: 18.2 Hz), counter 1 at the refresh
    // rate, counter 2 idle with its gate low.
    Pit8254(Clock& clock, PicPair& pic, Scheduler& scheduler);

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;
    [[nodiscard]] VirtualTime next_event() const override;
    void run_until(VirtualTime t) override;

    // The counter's output and live count at the current time, for tests.
    [[nodiscard]] bool out(int counter) const;
    [[nodiscard]] uint16_t count(int counter) const;

  private:
    struct Counter {
        uint8_t mode = 0;
        uint8_t access = 3;  // 1 low byte, 2 high byte, 3 low then high
        bool bcd = false;
        bool gate = true;
        bool has_count = false;  // a count was written since the control word
        bool counting = false;
        bool paused = false;  // gate low stopped it
        int64_t start = 0;    // the input clock at which it held `reload`
        int64_t paused_elapsed = 0;
        uint32_t reload = 65536;
        bool pending_valid = false;  // modes 2 and 3: a count for the next reload
        uint32_t pending = 0;
        uint16_t held = 0;  // the count while it does not count
        bool idle_out = true;
        bool low_written = false;
        uint8_t low_byte = 0;
        bool read_high_next = false;
        bool count_latched = false;
        bool latch_high_next = false;
        uint16_t latch = 0;
        bool status_latched = false;
        uint8_t status = 0;

        [[nodiscard]] uint16_t value(int64_t clock) const;
        [[nodiscard]] bool out(int64_t clock) const;
        [[nodiscard]] int64_t next_edge_after(int64_t clock) const;
    };

    [[nodiscard]] int64_t clock_now() const { return pit_clock_at(clock_.now()); }
    void write_control(uint8_t value);
    void write_count(int index, uint8_t value);
    void load(int index, uint32_t count);
    uint8_t read_count(int index);
    void latch_count(Counter& counter);
    void latch_status(Counter& counter);
    void set_gate(int index, bool level);
    void output_changed(int index, bool level);

    Clock& clock_;
    PicPair& pic_;
    Scheduler& scheduler_;
    std::array<Counter, 3> counters_;
    int64_t processed_ = 0;  // counter 0's edges up to this input clock have been raised
    uint8_t port61_ = 0;
};

}  // namespace emu
