// The timer interrupt reads what the main program writes, without locks. The order of the
// stores is what makes that safe, so the compiler must not move them across this point.
#pragma once

inline void store_order_barrier() {
    __asm__ __volatile__("" ::: "memory");
}
