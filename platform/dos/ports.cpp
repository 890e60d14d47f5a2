// Port input and output: the IN and OUT instructions themselves.
#include "platform/platform.h"

uint8_t port_in(uint16_t port) {
    uint8_t value;
    // IN delivers only to AL or AX. Volatile keeps every read, since reading a port can change the
    // device's state.
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

uint16_t port_in_word(uint16_t port) {
    uint16_t value;
    asm volatile("inw %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void port_out(uint16_t port, uint8_t value) {
    // The port is an immediate below 256, otherwise it goes in DX.
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

void port_out_word(uint16_t port, uint16_t value) {
    asm volatile("outw %0, %1" : : "a"(value), "Nd"(port));
}
