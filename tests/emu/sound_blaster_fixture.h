// A virtual PC with one Sound Blaster, programmed port by port through the seam as a DOS
// program would (no driver code involved): the DSP's handshake, the 8237, an interrupt
// handler that counts, and the frames the card's DAC played.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "emu/chips/sound_blaster.h"
#include "emu/core/machine.h"
#include "helpers/dac_capture.h"
#include "platform/host/backend.h"

namespace sb_fixture {

// The handler is installed as a bare function with no object to reach, so its state lives in
// namespace globals. CardPc's constructor resets all three, and a test changes them after that.
inline int interrupts = 0;
inline bool acknowledge = true;
// 0x22E is CardPc::STATUS. A test of 16-bit transfers points this at ACK_16BIT instead.
inline uint16_t ack_port = 0x22E;

// Two acknowledgements are due per interrupt: the port read drops the card's own request, and the
// 0x20 written to port 0x20 ends the interrupt at the controller. With acknowledge false only the
// card's is left out, so the controller can still deliver further interrupts.
inline void count_interrupt() {
    ++interrupts;
    if (acknowledge) (void)port_in(ack_port);
    port_out(0x20, 0x20);
}

}  // namespace sb_fixture

class CardPc {
  public:
    static constexpr uint16_t BASE = 0x220;
    static constexpr uint16_t RESET = BASE + 0x6;
    static constexpr uint16_t READ = BASE + 0xA;
    static constexpr uint16_t WRITE = BASE + 0xC;
    static constexpr uint16_t STATUS = BASE + 0xE;
    static constexpr uint16_t ACK_16BIT = BASE + 0xF;
    static constexpr uint16_t MIXER_INDEX = BASE + 0x4;
    static constexpr uint16_t MIXER_DATA = BASE + 0x5;

    explicit CardPc(emu::CardKind kind, uint8_t high_dma = 5)
        : machine_(emu::test_config()), installed_(machine_) {
        emu::CardConfig card_config = emu::default_card(kind);
        if (kind == emu::CardKind::sb16) card_config.high_dma = high_dma;
        auto card = std::make_unique<emu::SoundBlaster>(card_config, machine_.board());
        // The machine takes ownership below, so this borrowed pointer is taken before the move
        // empties `card`.
        card_ = card.get();
        card_->add_listener(capture_);
        machine_.attach_card(std::move(card));
        sb_fixture::interrupts = 0;
        sb_fixture::acknowledge = true;
        sb_fixture::ack_port = STATUS;
        // The first controller's lines start at vector 8, so IRQ 5 arrives at 8 + 5 = 0x0D. The
        // handler goes in before the line is unmasked.
        vector_set(0x0D, vector_entry(sb_fixture::count_interrupt));
        port_out(0x21, static_cast<uint8_t>(port_in(0x21) & ~0x20));  // IRQ 5
    }
    // capture_ is declared after machine_ and so is destroyed before it. Detaching here keeps the
    // card from holding a listener that is already gone.
    ~CardPc() { card_->remove_listener(capture_); }
    CardPc(const CardPc&) = delete;
    CardPc& operator=(const CardPc&) = delete;

    [[nodiscard]] emu::Machine& machine() { return machine_; }
    [[nodiscard]] emu::SoundBlaster& card() { return *card_; }
    [[nodiscard]] DacCapture& capture() { return capture_; }
    [[nodiscard]] emu::VirtualTime now() { return machine_.clock().now(); }
    void run_us(int64_t us) { machine_.run_for(emu::from_us(us)); }
    void run_ms(int64_t ms) { machine_.run_for(emu::from_ms(ms)); }
    // Brings the card's output up to now, as reading the 8237 does.
    void sync() { (void)port_in(0x08); }

    // Bit 7 set on the write port means the DSP cannot take a byte yet. The wait has no time
    // limit.
    void write(uint8_t value) {
        while (port_in(WRITE) & 0x80) {
        }
        port_out(WRITE, value);
    }
    void command(std::initializer_list<uint8_t> bytes) {
        for (uint8_t value : bytes) write(value);
    }
    // The next byte the DSP answers, or -1 when none comes within a millisecond.
    int read() {
        // Nothing here runs the machine explicitly, so the limit relies on virtual time moving as
        // the port is polled. STATUS is also the default acknowledge port, so polling can clear a
        // pending 8-bit interrupt.
        emu::VirtualTime limit = now() + emu::from_ms(1);
        while (!(port_in(STATUS) & 0x80))
            if (now() > limit) return -1;
        return port_in(READ);
    }
    // The DSP wants its reset line held high for a few microseconds, then answers with a ready
    // byte. That byte is read and dropped so that the next read() returns a command's answer.
    void reset() {
        port_out(RESET, 1);
        run_us(3);
        port_out(RESET, 0);
        (void)read();
    }
    uint8_t mixer(uint8_t index) {
        port_out(MIXER_INDEX, index);
        return port_in(MIXER_DATA);
    }
    void set_mixer(uint8_t index, uint8_t value) {
        port_out(MIXER_INDEX, index);
        port_out(MIXER_DATA, value);
    }

    // A buffer in conventional memory holding `bytes`.
    FarPtr buffer(const std::vector<uint8_t>& bytes) {
        // dos_alloc's result is used as a segment, so the buffer starts at offset 0 on a 16-byte
        // boundary, which also suits word transfers.
        FarPtr at{dos_alloc(static_cast<uint32_t>(bytes.size())), 0};
        for (size_t i = 0; i < bytes.size(); ++i)
            far_write8(far_add(at, static_cast<uint32_t>(i)), bytes[i]);
        return at;
    }
    // Programs channel 1 (bytes) or 5 (words) to play `length` bytes from `at`.
    void dma(int channel, FarPtr at, uint32_t length, bool auto_init) {
        // The page register does not carry when the address counter wraps, so a block has to stay
        // within one 64 KB page, or 128 KB for words.
        uint32_t p = far_linear(at);
        bool words = channel >= 4;
        int n = channel & 3;
        uint16_t mask = words ? 0xD4 : 0x0A;
        uint16_t mode = words ? 0xD6 : 0x0B;
        uint16_t flip_flop = words ? 0xD8 : 0x0C;
        // The second controller's registers lie two ports apart: channel 5 has n = 1, giving
        // address port 0xC4 and count port 0xC6, while channel 1 uses 2 and 3.
        uint16_t address_port =
            words ? static_cast<uint16_t>(0xC0 + 4 * n) : static_cast<uint16_t>(2 * n);
        uint16_t count_port = static_cast<uint16_t>(address_port + (words ? 2 : 1));
        uint16_t page_port = channel == 1 ? 0x83 : channel == 3 ? 0x82 : 0x8B;
        // Word channels count in words: p = 0x31000 gives 0x18800, of which 0x8800 goes to the
        // address port, while the page still comes from p as 3.
        uint32_t address = words ? p >> 1 : p;
        // The 8237 moves one unit more than its count: 512 bytes are 511 on channel 1 and 255 on
        // channel 5. A length of zero would wrap to the largest count.
        uint32_t count = (words ? length / 2 : length) - 1;
        // The channel stays masked until the last write, so no transfer can start on a
        // half-programmed address or count.
        port_out(mask, static_cast<uint8_t>(4 | n));
        port_out(mode, static_cast<uint8_t>((auto_init ? 0x58 : 0x48) | n));
        // The 16-bit registers take two byte writes through one port; clearing the flip-flop makes
        // the first one the low byte.
        port_out(flip_flop, 0);
        port_out(address_port, static_cast<uint8_t>(address));
        port_out(address_port, static_cast<uint8_t>(address >> 8));
        port_out(page_port, static_cast<uint8_t>(p >> 16));
        port_out(flip_flop, 0);
        port_out(count_port, static_cast<uint8_t>(count));
        port_out(count_port, static_cast<uint8_t>(count >> 8));
        port_out(mask, static_cast<uint8_t>(n));
    }
    // Returns what is left minus one, in words for channels 4 and up; a finished single-cycle
    // transfer reads 0xFFFF.
    [[nodiscard]] uint16_t dma_count(int channel) {
        bool words = channel >= 4;
        uint16_t port = words ? static_cast<uint16_t>(0xC2 + 4 * (channel & 3))
                              : static_cast<uint16_t>(2 * channel + 1);
        port_out(words ? 0xD8 : 0x0C, 0);
        uint8_t low = port_in(port);
        uint8_t high = port_in(port);
        return static_cast<uint16_t>(low | high << 8);
    }

  private:
    emu::Machine machine_;
    // Built from machine_, so it must be declared after it; it is then also destroyed first.
    PlatformInstall installed_;
    DacCapture capture_;
    emu::SoundBlaster* card_ = nullptr;
};

// Bytes 0, 1, 2 ... 255, 0, 1 ...
[[nodiscard]] inline std::vector<uint8_t> ramp(size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}
