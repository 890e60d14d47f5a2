#include "sound/timer.h"

#include "platform/platform.h"
#include "sound/pic_ports.h"

namespace {

constexpr uint8_t TIMER_VECTOR = 8;
constexpr uint16_t PIT_CONTROL = 0x43;
constexpr uint16_t PIT_CHANNEL0 = 0x40;
constexpr uint16_t PIT_CHANNEL2 = 0x42;
constexpr uint16_t PIT_GATE = 0x61;
constexpr uint16_t VGA_STATUS = 0x3DA;
constexpr uint8_t VGA_RETRACE = 0x08;
constexpr uint8_t VGA_BLANK_AND_RETRACE = 0x09;
constexpr int32_t FULL_COUNT = 65536;
// The retrace event is scheduled this many ticks early and then waits for the retrace.
constexpr int32_t RETRACE_LEAD = 1024;
constexpr int32_t RETRACE_ADJUST = 10;
constexpr uint16_t RETRACE_TARGET_POLLS = 5;

struct TimerState {
    uint16_t installed = 0;
    TimerSlot slots[TIMER_SLOT_COUNT] = {};
    uint8_t mode = 0;
    FarPtr previous_handler{0, 0};
    int32_t bios_period = FULL_COUNT;
    int32_t bios_countdown = FULL_COUNT;
    int32_t retrace_period = 0;
    int32_t retrace_countdown = 0;
    TimerRoutine pre_retrace = nullptr;
    TimerRoutine on_retrace = nullptr;
    uint32_t programmed_count = FULL_COUNT;  // ticks since the previous interrupt
};

TimerState timer;

void empty_routine() {}

bool valid(int16_t slot) {
    return slot >= 0 && slot < TIMER_SLOT_COUNT;
}

void write_count(uint16_t port, uint32_t count) {
    port_out(port, static_cast<uint8_t>(count));
    port_out(port, static_cast<uint8_t>(count >> 8));
}

// Mode 0, interrupt on terminal count; only the low 16 bits go out, so 65536 is 0.
void program_channel0(uint32_t count) {
    port_out(PIT_CONTROL, 0x30);
    write_count(PIT_CHANNEL0, count);
}

uint16_t read_count(uint16_t port) {
    uint8_t low = port_in(port);
    uint8_t high = port_in(port);
    return static_cast<uint16_t>(low | high << 8);
}

// Ticks since the previous interrupt, from channel 0's count: it counts down from the count
// it was loaded with and, once that has run out (an interrupt still to be taken), on past 0,
// which reads as more than that count and is taken as all of it. After a full load of 65536
// those few ticks before the interrupt is taken read as a fresh start instead.
uint32_t ticks_since_interrupt() {
    port_out(PIT_CONTROL, 0x00);
    const uint16_t left = read_count(PIT_CHANNEL0);
    const uint32_t elapsed = static_cast<uint16_t>(timer.programmed_count - left);
    return elapsed < timer.programmed_count ? elapsed : timer.programmed_count;
}

bool in_retrace() {
    return (port_in(VGA_STATUS) & VGA_RETRACE) != 0;
}

// Ticks of one video frame, timed on channel 2 from one retrace start to the next.
int32_t measure_frame() {
    timer_wait_retrace();
    port_out(PIT_GATE, static_cast<uint8_t>(port_in(PIT_GATE) | 1));
    port_out(PIT_CONTROL, 0xB4);
    write_count(PIT_CHANNEL2, 0);
    timer_wait_retrace();
    port_out(PIT_CONTROL, 0xB0);
    return static_cast<uint16_t>(0 - read_count(PIT_CHANNEL2));
}

// Polls until the retrace begins and counts the changes of the blank and retrace bits seen
// on the way, which tells how early the event was scheduled.
uint16_t wait_retrace_counting() {
    uint16_t changes = 0;
    uint8_t status = port_in(VGA_STATUS);
    while (!(status & VGA_RETRACE)) {
        uint8_t seen = status & VGA_BLANK_AND_RETRACE;
        do {
            status = port_in(VGA_STATUS);
        } while ((status & VGA_BLANK_AND_RETRACE) == seen);
        ++changes;
    }
    return changes;
}

// A countdown that is still not positive after its period was added has fallen more than a
// period behind (a period shorter than the ticks that passed, or a slot enabled long before
// the first interrupt): it fires once and starts a fresh period, rather than firing at
// every interrupt until it has caught up. The retrace event is treated the same.
bool count_down(int32_t& countdown, int32_t period) {
    countdown -= static_cast<int32_t>(timer.programmed_count);
    if (countdown > 0) return false;
    countdown += period;
    if (countdown <= 0) countdown = period;
    return true;
}

void serve_retrace() {
    program_channel0(0);  // a stopwatch for the wait
    timer.retrace_countdown += timer.retrace_period;
    if (timer.retrace_countdown <= 0) timer.retrace_countdown = timer.retrace_period;
    timer.pre_retrace();
    uint16_t changes = wait_retrace_counting();
    timer.on_retrace();
    if (changes > RETRACE_TARGET_POLLS) timer.retrace_period += RETRACE_ADJUST;
    if (changes < RETRACE_TARGET_POLLS) timer.retrace_period -= RETRACE_ADJUST;
    port_out(PIT_CONTROL, 0x00);
    timer.programmed_count += static_cast<uint16_t>(0 - read_count(PIT_CHANNEL0));
}

void timer_interrupt() {
    int32_t next = FULL_COUNT;
    bool chain = false;
    if (timer.mode & TIMER_CHAIN_BIOS) {
        timer.bios_countdown -= static_cast<int32_t>(timer.programmed_count);
        if (timer.bios_countdown <= 0) {
            timer.bios_countdown += timer.bios_period;
            chain = true;
        }
        next = timer.bios_countdown;
    }
    if (timer.mode & TIMER_RETRACE_SYNC) {
        timer.retrace_countdown -= static_cast<int32_t>(timer.programmed_count);
        if (timer.retrace_countdown <= 0) serve_retrace();
        if (timer.retrace_countdown < next) next = timer.retrace_countdown;
    }
    bool fired[TIMER_SLOT_COUNT] = {};
    for (uint8_t i = 0; i < TIMER_SLOT_COUNT; ++i) {
        TimerSlot& slot = timer.slots[i];
        if (!slot.enabled) continue;
        fired[i] = count_down(slot.countdown, static_cast<int32_t>(slot.period));
        if (slot.countdown < next) next = slot.countdown;
    }
    // A deadline at or before now (a period of 0, or a retrace event still behind) gets the
    // shortest count; its low 16 bits alone could mean a wait of nearly 65536 ticks.
    if (next < 1) next = 1;
    timer.programmed_count = static_cast<uint32_t>(next);
    program_channel0(timer.programmed_count);
    interrupts_enable();
    if (chain) {
        vector_call(timer.previous_handler);  // the BIOS handler sends its own end of interrupt
    } else {
        port_out(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
    }
    for (uint8_t i = 0; i < TIMER_SLOT_COUNT; ++i) {
        TimerRoutine routine = timer.slots[i].routine;
        if (fired[i] && routine) routine();
    }
}

}  // namespace

void timer_install() {
    if (timer.installed) return;
    uint16_t state = interrupts_disable();
    for (TimerSlot& slot : timer.slots) {
        slot.enabled = 0;
        slot.routine = nullptr;
    }
    timer.previous_handler = vector_get(TIMER_VECTOR);
    timer.pre_retrace = empty_routine;
    timer.on_retrace = empty_routine;
    timer.mode = TIMER_CHAIN_BIOS;
    timer.bios_period = FULL_COUNT;
    timer.bios_countdown = FULL_COUNT;
    timer.retrace_period = measure_frame() - RETRACE_LEAD;
    timer.retrace_countdown = timer.retrace_period;
    timer.programmed_count = FULL_COUNT;
    vector_set(TIMER_VECTOR, vector_entry(timer_interrupt));
    program_channel0(FULL_COUNT);
    timer.installed = 1;
    interrupts_restore(state);
}

void timer_exit() {
    if (!timer.installed) return;
    (void)interrupts_disable();
    port_out(PIT_CONTROL, 0x34);
    write_count(PIT_CHANNEL0, 0);
    vector_set(TIMER_VECTOR, timer.previous_handler);
    interrupts_enable();
    timer.installed = 0;
}

int16_t timer_alloc() {
    for (uint8_t i = 0; i < TIMER_SLOT_COUNT; ++i) {
        TimerSlot& slot = timer.slots[i];
        if (slot.routine) continue;
        slot.enabled = 0;
        slot.period = FULL_COUNT;
        slot.routine = empty_routine;
        return i;
    }
    return -1;
}

void timer_free(int16_t slot) {
    if (!valid(slot)) return;
    timer.slots[slot].enabled = 0;
    timer.slots[slot].routine = nullptr;
    timer.slots[slot].period = 0;
}

void timer_set_callback(int16_t slot, TimerRoutine routine) {
    if (valid(slot)) timer.slots[slot].routine = routine;
}

void timer_set_period(int16_t slot, uint32_t ticks) {
    if (!valid(slot)) return;
    if (!timer.slots[slot].enabled) timer.slots[slot].countdown = static_cast<int32_t>(ticks);
    timer.slots[slot].period = ticks;
}

void timer_set_bpm(int16_t slot, uint8_t bpm) {
    if (bpm == 0) return;
    // 149147625 = 1193181 * 125: tempo 125 fires 50 times a second.
    timer_set_period(slot, static_cast<uint32_t>(149147625 / (bpm * 50)));
}

// A slot enabled between two interrupts would otherwise wait for the deadline loaded before
// it, up to a whole counter load, and have those ticks counted off its first period. Its
// countdown is kept from the previous interrupt, as every other is, and when it falls due
// before channel 0 runs out the channel is loaded afresh for it.
void timer_enable(int16_t slot) {
    if (!valid(slot) || timer.slots[slot].enabled) return;
    TimerSlot& added = timer.slots[slot];
    if (!timer.installed) {
        added.enabled = 1;
        return;
    }
    uint16_t state = interrupts_disable();
    const uint32_t elapsed = ticks_since_interrupt();
    const int32_t due = added.countdown;
    added.countdown = static_cast<int32_t>(static_cast<uint32_t>(due) + elapsed);
    if (due < static_cast<int32_t>(timer.programmed_count - elapsed)) {
        const uint32_t count = due < 1 ? 1 : static_cast<uint32_t>(due);
        timer.programmed_count = elapsed + count;
        program_channel0(count);
    }
    added.enabled = 1;
    interrupts_restore(state);
}

void timer_disable(int16_t slot) {
    if (valid(slot)) timer.slots[slot].enabled = 0;
}

void timer_set_mode(uint8_t mode) {
    timer.mode = mode;
}

void timer_set_pre_retrace(TimerRoutine routine) {
    timer.pre_retrace = routine;
}

void timer_set_on_retrace(TimerRoutine routine) {
    timer.on_retrace = routine;
}

void timer_wait_retrace() {
    while (in_retrace()) {
    }
    while (!in_retrace()) {
    }
}

const TimerSlot& timer_slot(int16_t slot) {
    return timer.slots[valid(slot) ? slot : 0];
}

bool timer_installed() {
    return timer.installed != 0;
}

int32_t timer_retrace_period() {
    return timer.retrace_period;
}
