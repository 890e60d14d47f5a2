// The AT's two 8259 interrupt controllers as a program drives them: each one's command and
// mask port, and the non-specific end of interrupt a handler sends when it is done.
#pragma once

#include <cstdint>

inline constexpr uint16_t PIC_MASTER_COMMAND = 0x20;
inline constexpr uint16_t PIC_MASTER_MASK = 0x21;
inline constexpr uint16_t PIC_SLAVE_COMMAND = 0xA0;
inline constexpr uint16_t PIC_SLAVE_MASK = 0xA1;
inline constexpr uint8_t END_OF_INTERRUPT = 0x20;
