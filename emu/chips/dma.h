// The AT's two 8237A DMA controllers and their page registers: channels 0-3 move bytes
// (ports 00h-0Fh), channels 4-7 move 16-bit words (ports C0h-DFh, one register every
// other port), channel 4 cascades the first controller. A card pulls the data it plays
// from its channel in virtual time; the channel's current address and count move as it does,
// exactly as a driver reading them back expects. Verify and write transfers (recording)
// move no data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "emu/chips/stale_data.h"
#include "emu/core/faults.h"
#include "emu/core/io_bus.h"
#include "emu/core/memory.h"

namespace emu {

class DmaPair;

class DmaChannel {
  public:
    // Moves up to `bytes` bytes of memory to a device, as the channel is programmed (whole
    // words on channels 4-7). Stops early at terminal count in single-cycle mode, which
    // masks the channel; an auto-init channel reloads and goes on. Returns the bytes moved:
    // 0 while the channel is masked or not programmed to read memory. Bytes asked of a
    // channel whose mode no driver ever set count as a fault: the device waits on a channel
    // nobody set up (a card on another channel than the driver was told).
    size_t pull(uint8_t* out, size_t bytes);

    // The channel will move data on the next pull.
    [[nodiscard]] bool ready() const;
    [[nodiscard]] bool word_channel() const { return number_ >= 4; }
    [[nodiscard]] bool masked() const { return masked_; }
    [[nodiscard]] bool auto_init() const { return (mode_ & 0x10) != 0; }
    [[nodiscard]] uint8_t mode() const { return mode_; }
    [[nodiscard]] uint16_t current_count() const { return current_count_; }
    [[nodiscard]] uint16_t current_address() const { return current_address_; }
    // Terminal counts reached since the machine started; a card compares it between pulls.
    [[nodiscard]] uint64_t terminal_counts() const { return terminal_counts_; }
    // The physical address the next transfer reads.
    [[nodiscard]] uint32_t physical_address() const;
    // A device that pulls lazily is brought up to now through this before any DMA port is
    // read or written, so a driver reads the count as it stands and a reprogramming lands
    // after everything due under the old setting was pulled. Null removes it.
    void set_sync(std::function<void()> sync) { sync_ = std::move(sync); }

  private:
    friend class DmaPair;
    void reload() {
        current_address_ = base_address_;
        current_count_ = base_count_;
    }
    bool step();  // advances one transfer; true at terminal count

    DmaPair* pair_ = nullptr;
    int number_ = 0;
    uint16_t base_address_ = 0;
    uint16_t base_count_ = 0;
    uint16_t current_address_ = 0;
    uint16_t current_count_ = 0;
    uint8_t mode_ = 0;
    bool programmed_ = false;  // a mode was written
    bool masked_ = true;
    uint64_t terminal_counts_ = 0;
    StaleDataDetector stale_;
    std::function<void()> sync_;
};

class DmaPair : public PortDevice {
  public:
    // As the BIOS leaves them: every channel masked except 4, which cascades.
    DmaPair(Memory& memory, FaultCounters& faults);
    DmaPair(const DmaPair&) = delete;
    DmaPair& operator=(const DmaPair&) = delete;

    [[nodiscard]] DmaChannel& channel(int number) { return channels_[number]; }
    [[nodiscard]] uint8_t page(int channel) const;

    uint8_t read(uint16_t port) override;
    void write(uint16_t port, uint8_t value) override;

  private:
    friend class DmaChannel;
    struct Controller {
        uint8_t status = 0;
        uint8_t command = 0;
        bool high_byte = false;  // the flip-flop
    };
    [[nodiscard]] bool controller_enabled(int channel) const;
    void sync_devices();
    uint8_t read_register(int controller, int reg);
    void write_register(int controller, int reg, uint8_t value);
    uint8_t access_byte(Controller& controller, uint16_t& reg, bool write, uint8_t value);

    Memory& memory_;
    FaultCounters& faults_;
    std::array<DmaChannel, 8> channels_;
    std::array<Controller, 2> controllers_;
    std::array<uint8_t, 16> pages_{};  // ports 80h-8Fh
};

}  // namespace emu
