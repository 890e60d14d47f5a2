/*
 * Works out a timer's counts and outputs from the input clock at which each counter started,
 * instead of stepping them. Port writes pass through the control word and the count bytes into
 * load(), which sets the start clock and reload that later reads turn into a count or a level.
 * Counter 0 is also a timed device: next_event() gives its next rising edge, and run_until()
 * passes due edges to the interrupt controller and moves processed_ forward. A gate change on port
 * 61h reworks counter 2 through the same start and reload fields.
 */
#include "emu/chips/pit.h"

#include <algorithm>

namespace emu {

namespace {

constexpr int64_t REFRESH_CLOCKS = 18;  // counter 1's period: the refresh bit of port 61h

uint8_t low(uint16_t value) {
    return static_cast<uint8_t>(value);
}
uint8_t high(uint16_t value) {
    return static_cast<uint8_t>(value >> 8);
}

}  // namespace

uint16_t Pit8254::Counter::value(int64_t clock) const {
    if (!counting) return held;
    // A count loaded just now starts at the next clock, so elapsed could be -1 here; held at 0,
    // the read gives the full count. A reload of 65536 does not fit 16 bits and reads as 0.
    int64_t elapsed = std::max<int64_t>(0, clock - start);
    int64_t n = reload;
    switch (mode) {
        case 2:
            // Runs from n down to 1 and starts over: with n = 4 the reads are 4, 3, 2, 1, 4.
            return static_cast<uint16_t>(n - elapsed % n);
        // The count falls by two per clock and runs through once in each half of the wave. With n
        // = 5, half is 3 and the reads are 4, 2, 0, then 4, 2.
        case 3: {
            int64_t half = (n + 1) / 2;
            int64_t phase = elapsed % n;
            int64_t within = phase < half ? phase : phase - half;
            return static_cast<uint16_t>((n - 2 * within) & 0xFFFE);
        }
        default:
            // These modes do not reload: past zero the cast wraps, so n = 5 reads FFFFh after 6
            // clocks.
            return static_cast<uint16_t>(n - elapsed);
    }
}

bool Pit8254::Counter::out(int64_t clock) const {
    if (!counting) return idle_out;
    int64_t elapsed = clock - start;
    int64_t n = reload;
    // Loaded but not yet started: modes 0 and 1 are already low, the others still high.
    if (elapsed < 0) return mode != 0 && mode != 1;
    switch (mode) {
        case 0:
        case 1:
            return elapsed >= n;
        case 2:
            // With n = 4 the output is high at elapsed 0 to 2 and low at 3, so it rises at 4,
            // together with the reload.
            return elapsed % n != n - 1;
        case 3:
            // An odd count gives its spare clock to the high half: n = 5 is high for 3 clocks and
            // low for 2.
            return elapsed % n < (n + 1) / 2;
        default:  // 4 and 5: low for one clock when the count runs out
            return elapsed != n;
    }
}

// Finds the next rising edge strictly after clock. Returning an edge at clock itself would keep
// the loop in run_until() on the same edge for ever.
int64_t Pit8254::Counter::next_edge_after(int64_t clock) const {
    if (!counting) return NEVER;
    int64_t n = reload;
    switch (mode) {
        case 0:
        case 1:
            return start + n > clock ? start + n : NEVER;
        case 4:
        case 5:
            // The low clock is at start + n, so the rise comes one later: start 100 and n = 10
            // give 111.
            return start + n + 1 > clock ? start + n + 1 : NEVER;
        default: {  // 2 and 3 rise at every reload
            // With start 100 and n = 10, clock 125 gives 3 periods and the edge 130; clock 120,
            // itself an edge, also gives 130.
            int64_t periods = clock < start ? 1 : (clock - start) / n + 1;
            return start + periods * n;
        }
    }
}

Pit8254::Pit8254(Clock& clock, PicPair& pic, Scheduler& scheduler)
    : clock_(clock), pic_(pic), scheduler_(scheduler) {
    // Counter 0 gets mode 3 with two count bytes, counter 1 mode 2 with the low byte alone,
    // counter 2 mode 3 with two bytes.
    for (int control : {0x36, 0x54, 0xB6}) write_control(static_cast<uint8_t>(control));
    // Counter 0 takes a low and a high byte; both zero make 65536.
    write_count(0, 0);
    write_count(0, 0);
    write_count(1, REFRESH_CLOCKS);
    processed_ = clock_now();
    pic_.master().withdraw(0);  // the output rising at power-on is no timer tick
    scheduler_.add(*this);
}

uint8_t Pit8254::read(uint16_t port) {
    if (port == 0x61) {
        int64_t now = clock_now();
        // The bit comes from the time alone and flips every 18 clocks, whatever count is written
        // to counter 1.
        uint8_t refresh = ((now / REFRESH_CLOCKS) & 1) ? 0x10 : 0;
        uint8_t out2 = counters_[2].out(now) ? 0x20 : 0;
        return static_cast<uint8_t>((port61_ & 0x0F) | refresh | out2);
    }
    if (port == 0x43) return 0xFF;  // the control register cannot be read
    return read_count(port - 0x40);
}

void Pit8254::write(uint16_t port, uint8_t value) {
    if (port == 0x61) {
        port61_ = value;
        set_gate(2, (value & 1) != 0);
    } else if (port == 0x43) {
        write_control(value);
    } else {
        write_count(port - 0x40, value);
    }
    // A write can move or cancel counter 0's next edge, so the scheduler has to hear of it.
    scheduler_.changed();
}

VirtualTime Pit8254::next_event() const {
    int64_t edge = counters_[0].next_edge_after(processed_);
    return edge == NEVER ? NEVER : time_of_pit_clock(edge);
}

void Pit8254::run_until(VirtualTime t) {
    int64_t end = pit_clock_at(t);
    Counter& counter = counters_[0];
    for (int64_t edge = counter.next_edge_after(processed_); edge <= end;
         edge = counter.next_edge_after(processed_)) {
        bool periodic = counter.mode == 2 || counter.mode == 3;
        if (periodic && counter.pending_valid) {  // a rewritten count starts at this reload
            counter.start = edge;
            counter.reload = counter.pending;
            counter.pending_valid = false;
            pic_.pulse(0);
            processed_ = edge;
        } else if (periodic) {
            // Reloads that are due go out in one call. With start 100, reload 10 and end 137, the
            // first edge 110 is period 1 and the last is period 3, so 3 pulses are sent and
            // processed_ becomes 130.
            int64_t first = (edge - counter.start) / counter.reload;
            int64_t last = (end - counter.start) / counter.reload;
            pic_.pulse(0, static_cast<uint64_t>(last - first + 1));
            processed_ = counter.start + last * counter.reload;
        } else if (counter.mode <= 1) {
            // Modes 0 and 1 stay high after the count runs out, so the line is raised and left
            // there.
            pic_.raise(0);
            processed_ = edge;
        } else {
            pic_.pulse(0);
            processed_ = edge;
        }
    }
    // Moves on even when no edge was due, and does not go back if t is earlier than what was
    // already handled.
    processed_ = std::max(processed_, end);
}

bool Pit8254::out(int counter) const {
    return counters_[counter].out(clock_now());
}
uint16_t Pit8254::count(int counter) const {
    return counters_[counter].value(clock_now());
}

void Pit8254::write_control(uint8_t value) {
    int index = value >> 6;
    if (index == 3) {  // read-back: bits 3-1 pick counters, bit 5/4 low latch count/status
        for (int i = 0; i < 3; ++i) {
            if (!(value & (2 << i))) continue;
            if (!(value & 0x20)) latch_count(counters_[i]);
            if (!(value & 0x10)) latch_status(counters_[i]);
        }
        return;
    }
    Counter& counter = counters_[index];
    uint8_t access = (value >> 4) & 3;
    if (access == 0) {
        // Access 0 is the latch command: it leaves the mode, the byte order and the running count
        // alone.
        latch_count(counter);
        return;
    }
    int64_t now = clock_now();
    // Must come before the mode and the counting flag change, because value() depends on both.
    counter.held = counter.value(now);  // the count stays where it got to until reloaded
    counter.counting = false;
    counter.paused = false;
    counter.has_count = false;
    counter.pending_valid = false;
    counter.access = access;
    counter.mode = static_cast<uint8_t>((value >> 1) & 7);
    // Modes 6 and 7 are other codes for 2 and 3.
    if (counter.mode >= 6) counter.mode = static_cast<uint8_t>(counter.mode - 4);
    counter.bcd = (value & 1) != 0;
    counter.low_written = false;
    counter.read_high_next = false;
    counter.count_latched = false;
    counter.status_latched = false;
    counter.idle_out = counter.mode != 0;
    output_changed(index, counter.idle_out);
}

void Pit8254::write_count(int index, uint8_t value) {
    Counter& counter = counters_[index];
    switch (counter.access) {
        case 1:
            load(index, value);
            return;
        case 2:
            load(index, static_cast<uint32_t>(value) << 8);
            return;
        default:
            if (!counter.low_written) {
                counter.low_written = true;
                counter.low_byte = value;
                if (counter.mode == 0) {  // the first byte of a rewrite stops mode 0
                    counter.held = counter.value(clock_now());
                    counter.counting = false;
                    counter.idle_out = false;
                    output_changed(index, false);
                }
                return;
            }
            counter.low_written = false;
            load(index, counter.low_byte | (static_cast<uint32_t>(value) << 8));
    }
}

void Pit8254::load(int index, uint32_t count) {
    Counter& counter = counters_[index];
    // A written 0 stands for the largest count, which also keeps the divisions by reload away from
    // zero.
    uint32_t n = count == 0 ? 65536 : count;
    int64_t next_clock = clock_now() + 1;  // the count reaches the counter at the next clock
    bool periodic = counter.mode == 2 || counter.mode == 3;
    counter.has_count = true;
    // A running periodic counter finishes its present period first. The new count waits in pending
    // until run_until() reaches counter 0's next reload, or until set_gate() sees a rising gate.
    if (periodic && counter.counting) {
        counter.pending = n;
        counter.pending_valid = true;
        return;
    }
    counter.reload = n;
    counter.start = next_clock;
    counter.paused_elapsed = 0;
    bool triggered = counter.mode != 1 && counter.mode != 5;  // those wait for the gate
    // With the gate low the count is loaded but parked, and set_gate() starts it later.
    counter.counting = triggered && counter.gate;
    counter.paused = triggered && !counter.gate;
    counter.held = static_cast<uint16_t>(n);
    if (counter.mode == 0) {
        counter.idle_out = false;
        output_changed(index, false);
    }
}

uint8_t Pit8254::read_count(int index) {
    Counter& counter = counters_[index];
    // A latched status is read before a latched count, and a latched count before the live one.
    if (counter.status_latched) {
        counter.status_latched = false;
        return counter.status;
    }
    if (counter.count_latched) {
        // Decided before the flag below changes. With access 3 the first read gives the low byte
        // and keeps the latch; the second gives the high byte and frees it.
        bool take_high = counter.access == 2 || (counter.access == 3 && counter.latch_high_next);
        if (counter.access == 3 && !counter.latch_high_next) {
            counter.latch_high_next = true;
        } else {
            counter.count_latched = false;
        }
        return take_high ? high(counter.latch) : low(counter.latch);
    }
    uint16_t value = counter.value(clock_now());
    if (counter.access == 1) return low(value);
    if (counter.access == 2) return high(value);
    bool take_high = counter.read_high_next;
    counter.read_high_next = !counter.read_high_next;
    return take_high ? high(value) : low(value);
}

void Pit8254::latch_count(Counter& counter) {
    if (counter.count_latched) return;  // a second latch before the read changes nothing
    counter.latch = counter.value(clock_now());
    counter.count_latched = true;
    counter.latch_high_next = false;
}

void Pit8254::latch_status(Counter& counter) {
    if (counter.status_latched) return;
    int64_t now = clock_now();
    // The null count bit says that the count is not in the counter yet: none was written, or its
    // start clock is still ahead.
    bool null_count = !counter.has_count || (counter.counting && now < counter.start);
    counter.status =
        static_cast<uint8_t>((counter.out(now) ? 0x80 : 0) | (null_count ? 0x40 : 0) |
                             (counter.access << 4) | (counter.mode << 1) | (counter.bcd ? 1 : 0));
    counter.status_latched = true;
}

void Pit8254::set_gate(int index, bool level) {
    Counter& counter = counters_[index];
    if (counter.gate == level) return;
    counter.gate = level;
    int64_t now = clock_now();
    if (!counter.has_count) return;
    bool one_shot = counter.mode == 0 || counter.mode == 4;
    if (one_shot) {  // the gate pauses and resumes the count
        if (!level && counter.counting) {
            // All three values must be taken while counting is still true, since value() and out()
            // answer from the held state afterwards.
            counter.paused_elapsed = std::max<int64_t>(0, now - counter.start);
            counter.held = counter.value(now);
            counter.idle_out = counter.out(now);
            counter.counting = false;
            counter.paused = true;
        } else if (level && counter.paused) {
            // Moves the start so that the time already counted is kept. Paused 300 clocks into
            // 1000 and resumed at clock 9000, the start becomes 8700 and the count ends at 9700.
            counter.start = now - counter.paused_elapsed;
            counter.counting = true;
            counter.paused = false;
        }
        return;
    }
    if (!level) {  // modes 2 and 3 stop with the output high; modes 1 and 5 ignore a fall
        if (counter.mode == 2 || counter.mode == 3) {
            counter.held = counter.value(now);
            counter.counting = false;
            counter.paused = true;
            counter.idle_out = true;
        }
        return;
    }
    if (counter.pending_valid) {
        counter.reload = counter.pending;
        counter.pending_valid = false;
    }
    counter.start = now + 1;  // a rising gate (re)starts modes 1, 2, 3 and 5 from the count
    counter.counting = true;
    counter.paused = false;
}

void Pit8254::output_changed(int index, bool level) {
    // Counter 0 alone drives an interrupt line. Calls here come from programming it; the edges of
    // a running count come from run_until().
    if (index != 0) return;
    if (level) {
        pic_.raise(0);
    } else {
        pic_.lower(0);
    }
}

}  // namespace emu
