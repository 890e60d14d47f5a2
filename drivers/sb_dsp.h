// The Sound Blaster DSP's handshake: commands and data go out through the write port once
// it is not busy, answers come in through the read port once the status says one waits.
#pragma once

#include <cstdint>

constexpr uint16_t SB_MIXER_INDEX = 0x4;
constexpr uint16_t SB_MIXER_DATA = 0x5;
constexpr uint16_t SB_RESET = 0x6;
constexpr uint16_t SB_READ_DATA = 0xA;
constexpr uint16_t SB_WRITE = 0xC;
constexpr uint16_t SB_READ_STATUS = 0xE;
constexpr uint16_t SB_ACK_16BIT = 0xF;

constexpr uint16_t SB_NO_ANSWER = 0xFFFF;
constexpr uint16_t SB_NO_VERSION = 0xFFFF;

// False when the DSP stayed busy for all of its polls; the byte is then not sent.
[[nodiscard]] bool sb_dsp_write(uint16_t base, uint8_t value);
// Sends the bytes in order; one the DSP does not take is dropped and the rest still go.
void sb_dsp_send(uint16_t base, const uint8_t* bytes, uint8_t count);
// The next byte the DSP has for us, or SB_NO_ANSWER when none arrives in time.
[[nodiscard]] uint16_t sb_dsp_read(uint16_t base);
void sb_dsp_reset(uint16_t base);
// A DSP answers its reset with 0xAA.
[[nodiscard]] bool sb_dsp_present(uint16_t base);
// Major * 256 + minor, or SB_NO_VERSION when the DSP did not take the command or did not
// give both bytes.
[[nodiscard]] uint16_t sb_dsp_version(uint16_t base);
void sb_speaker_on(uint16_t base);
void sb_speaker_off(uint16_t base);
// The Pro's mixer register 0x0E, bit 1: the DSP's output is stereo.
void sb_stereo_switch(uint16_t base, bool stereo);
