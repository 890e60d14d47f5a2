/*
 * Talks to the DSP by polling its ports a bounded number of times, so a silent card gives a
 * failure result instead of an endless loop. Detection resets the DSP and looks for its answer
 * byte; the version query sends a command and then reads two bytes in order. No state is kept
 * here, so callers pass the base port every time.
 */
#include "drivers/sb_dsp.h"

#include "platform/platform.h"

namespace {

constexpr uint16_t POLL_LIMIT = 32767;
constexpr uint8_t BUSY = 0x80;
constexpr uint8_t DATA_WAITING = 0x80;
constexpr uint8_t RESET_DELAY_READS = 8;
constexpr uint8_t RESET_ANSWER = 0xAA;
constexpr uint8_t COMMAND_VERSION = 0xE1;
constexpr uint8_t COMMAND_SPEAKER_ON = 0xD1;
constexpr uint8_t COMMAND_SPEAKER_OFF = 0xD3;
constexpr uint8_t MIXER_OUTPUT = 0x0E;
constexpr uint8_t MIXER_STEREO = 0x02;

uint16_t port(uint16_t base, uint16_t offset) {
    return static_cast<uint16_t>(base + offset);
}

void send_one(uint16_t base, uint8_t value) {
    (void)sb_dsp_write(base, value);
}

}  // namespace

bool sb_dsp_write(uint16_t base, uint8_t value) {
    for (uint16_t poll = 0; poll < POLL_LIMIT; ++poll) {
        // Reading this port gives the busy flag in bit 7, while writing it delivers the byte.
        if ((port_in(port(base, SB_WRITE)) & BUSY) == 0) {
            port_out(port(base, SB_WRITE), value);
            return true;
        }
    }
    return false;
}

void sb_dsp_send(uint16_t base, const uint8_t* bytes, uint8_t count) {
    for (uint8_t i = 0; i < count; ++i) send_one(base, bytes[i]);
}

// The result is 16 bits wide so that a genuine FFh byte differs from the timeout value FFFFh.
uint16_t sb_dsp_read(uint16_t base) {
    for (uint16_t poll = 0; poll < POLL_LIMIT; ++poll) {
        if (port_in(port(base, SB_READ_STATUS)) & DATA_WAITING)
            return port_in(port(base, SB_READ_DATA));
    }
    return SB_NO_ANSWER;
}

void sb_dsp_reset(uint16_t base) {
    port_out(port(base, SB_RESET), 1);
    // The reset line must stay high for a few microseconds; port reads take about one each.
    for (uint8_t i = 0; i < RESET_DELAY_READS; ++i) (void)port_in(port(base, SB_RESET));
    // The DSP restarts once the line drops; its answer byte is left for the caller to read.
    port_out(port(base, SB_RESET), 0);
}

// Ports that read as FFh look ready at once, but FFh is not the expected answer, so detection
// still fails.
bool sb_dsp_present(uint16_t base) {
    sb_dsp_reset(base);
    return sb_dsp_read(base) == RESET_ANSWER;
}

uint16_t sb_dsp_version(uint16_t base) {
    if (!sb_dsp_write(base, COMMAND_VERSION)) return SB_NO_VERSION;
    uint16_t major = sb_dsp_read(base);
    uint16_t minor = sb_dsp_read(base);
    // A missing byte would otherwise fold into a plausible version number.
    if (major == SB_NO_ANSWER || minor == SB_NO_ANSWER) return SB_NO_VERSION;
    // The major number arrives first: 4 and 5 give 0405h, which orders correctly in plain
    // comparisons.
    return static_cast<uint16_t>(major << 8 | minor);
}

void sb_speaker_on(uint16_t base) {
    send_one(base, COMMAND_SPEAKER_ON);
}

void sb_speaker_off(uint16_t base) {
    send_one(base, COMMAND_SPEAKER_OFF);
}

// The index must be written before the data port is used; reading the register first preserves its
// other bits.
void sb_stereo_switch(uint16_t base, bool stereo) {
    port_out(port(base, SB_MIXER_INDEX), MIXER_OUTPUT);
    uint8_t output = port_in(port(base, SB_MIXER_DATA));
    output = stereo ? static_cast<uint8_t>(output | MIXER_STEREO)
                    : static_cast<uint8_t>(output & ~MIXER_STEREO);
    port_out(port(base, SB_MIXER_DATA), output);
}
