// The timer service: takes over interrupt 8 and shares it among four client slots of their
// own periods, keeps the BIOS clock at its usual rate and can keep one event in step with
// the vertical retrace. Channel 0 runs as a one-shot programmed for the nearest deadline.
#pragma once

#include <cstdint>

using TimerRoutine = void (*)();

constexpr uint8_t TIMER_RETRACE_SYNC = 1;
constexpr uint8_t TIMER_CHAIN_BIOS = 2;
constexpr uint8_t TIMER_SLOT_COUNT = 4;
constexpr uint32_t TIMER_CLOCK_HZ = 1193181;

struct TimerSlot {
    uint16_t enabled;
    uint32_t period;       // timer ticks
    int32_t countdown;     // ticks from the previous interrupt until the slot fires
    TimerRoutine routine;  // null while the slot is free
};

void timer_install();
void timer_exit();
// A slot number, or -1 when all four are taken.
[[nodiscard]] int16_t timer_alloc();
// Slot numbers outside 0..3 are ignored by every slot operation.
void timer_free(int16_t slot);
void timer_set_callback(int16_t slot, TimerRoutine routine);
// On a disabled slot the countdown restarts too; an enabled slot keeps its running
// countdown, so the new period applies from its next firing.
void timer_set_period(int16_t slot, uint32_t ticks);
// Fires bpm * 2 / 5 times a second; a tempo of 0 is ignored.
void timer_set_bpm(int16_t slot, uint8_t bpm);
// A slot's first period runs from here; channel 0 is reloaded if it falls due first.
void timer_enable(int16_t slot);
void timer_disable(int16_t slot);
void timer_set_mode(uint8_t mode);
void timer_set_pre_retrace(TimerRoutine routine);
void timer_set_on_retrace(TimerRoutine routine);
// Returns at the start of the next vertical retrace.
void timer_wait_retrace();

// What the service holds, for tests and diagnostics.
[[nodiscard]] const TimerSlot& timer_slot(int16_t slot);
[[nodiscard]] bool timer_installed();
[[nodiscard]] int32_t timer_retrace_period();
