/*
 * Models the programming and the memory reads of two DMA controllers. Port accesses enter through
 * the pair, which first lets the attached devices catch up and then changes controller or channel
 * registers. Devices call pull on a channel, which reads memory at the programmed address,
 * advances the registers and records terminal counts in the controller's status. Channels reach
 * memory, page registers and fault counters through a pointer back to their pair.
 */
#include "emu/chips/dma.h"

namespace emu {

namespace {

// Page register port (offset from 80h) of each channel.
constexpr std::array<uint8_t, 8> PAGE_PORT = {0x7, 0x3, 0x1, 0x2, 0xF, 0xB, 0x9, 0xA};

constexpr uint8_t TRANSFER_MASK = 0x0C;
constexpr uint8_t READ_MEMORY = 0x08;
constexpr uint8_t CASCADE = 0xC0;

}  // namespace

// The page register is not part of the counter, so an address that passes FFFFh wraps inside its
// page. Word channels count in words and ignore the lowest page bit: page 03h with address 8000h
// gives 20000h + 10000h = 30000h.
uint32_t DmaChannel::physical_address() const {
    uint32_t page = pair_->page(number_);
    if (word_channel())
        return ((page & 0xFE) << 16) | (static_cast<uint32_t>(current_address_) << 1);
    return (page << 16) | current_address_;
}

bool DmaChannel::ready() const {
    return !masked_ && (mode_ & TRANSFER_MASK) == READ_MEMORY && (mode_ & 0xC0) != CASCADE &&
           pair_->controller_enabled(number_);
}

// The count is tested before it drops, so a programmed count of N moves N + 1 units: a count of 0
// ends after one transfer and is left at FFFFh.
bool DmaChannel::step() {
    current_address_ = static_cast<uint16_t>(current_address_ + ((mode_ & 0x20) ? -1 : 1));
    return current_count_-- == 0;
}

// Works one unit at a time, so a request larger than the buffer can pass several terminal counts
// on an auto-init channel. An odd last byte asked of a word channel is not moved.
size_t DmaChannel::pull(uint8_t* out, size_t bytes) {
    if (!ready()) {
        if (!programmed_) pair_->faults_.unprogrammed_dma_bytes += bytes;
        return 0;
    }
    size_t unit = word_channel() ? 2 : 1;
    size_t moved = 0;
    size_t run_start = 0;  // the stretch of consecutive addresses handed to the detector
    uint32_t run_address = physical_address();
    auto close_run = [&] {
        pair_->faults_.dma_underrun_bytes +=
            stale_.played(run_address, out + run_start, moved - run_start);
    };
    while (moved + unit <= bytes) {
        uint32_t address = physical_address();
        // A reload, a wrap at the page end or a decrementing address breaks the run, and the
        // detector is then given the finished stretch with its own start address.
        if (address != run_address + (moved - run_start)) {
            close_run();
            run_start = moved;
            run_address = address;
        }
        for (uint32_t i = 0; i < unit; ++i) {  // above the memory nothing answers the bus
            bool present = address + i < MEMORY_BYTES;
            out[moved + i] = present ? pair_->memory_.read8(address + i) : 0xFF;
        }
        moved += unit;
        if (!step()) continue;
        ++terminal_counts_;
        // Status bits are numbered within a controller: channel 5 sets bit 1 of the second one.
        pair_->controllers_[number_ / 4].status |= static_cast<uint8_t>(1u << (number_ & 3));
        if (auto_init()) {
            reload();
        } else {
            masked_ = true;
            break;
        }
    }
    // The last run is still open here, whether the loop ended by size or at terminal count.
    close_run();
    return moved;
}

// Each channel keeps a pointer to this object, so the pair has to stay where it was built.
DmaPair::DmaPair(Memory& memory, FaultCounters& faults) : memory_(memory), faults_(faults) {
    for (int i = 0; i < 8; ++i) {
        channels_[i].pair_ = this;
        channels_[i].number_ = i;
    }
    // Cascade mode keeps channel 4 from ever being ready itself, while its clear mask lets
    // channels 0-3 run.
    channels_[4].mode_ = CASCADE;
    channels_[4].masked_ = false;
}

uint8_t DmaPair::page(int channel) const {
    return pages_[PAGE_PORT[channel]];
}

bool DmaPair::controller_enabled(int channel) const {
    const Controller& controller = controllers_[channel / 4];
    if (controller.command & 0x04) return false;
    // The first controller reaches memory only through channel 4 of the second.
    return channel >= 4 || (!channels_[4].masked_ && !(controllers_[1].command & 0x04));
}

// Every channel is synced whatever the port, since one register write can affect several channels
// at once.
void DmaPair::sync_devices() {
    for (DmaChannel& channel : channels_)
        if (channel.sync_) channel.sync_();
}

uint8_t DmaPair::read(uint16_t port) {
    sync_devices();
    if (port >= 0x80 && port <= 0x8F) return pages_[port - 0x80];
    if (port < 0x10) return read_register(0, port);
    // Registers of the second controller lie two ports apart: port D4h becomes register 0Ah, the
    // single mask.
    return read_register(1, (port - 0xC0) >> 1);
}

void DmaPair::write(uint16_t port, uint8_t value) {
    sync_devices();
    if (port >= 0x80 && port <= 0x8F) {
        pages_[port - 0x80] = value;
    } else if (port < 0x10) {
        write_register(0, port, value);
    } else {
        write_register(1, (port - 0xC0) >> 1, value);
    }
}

// One flip-flop serves all address and count registers of a controller, for reads and writes
// alike. After a clear, writing 34h and then 12h gives 1234h; a single stray access would swap the
// halves of everything that follows until the flip-flop is cleared again.
uint8_t DmaPair::access_byte(Controller& controller, uint16_t& reg, bool write, uint8_t value) {
    bool high = controller.high_byte;
    controller.high_byte = !high;
    if (write) {
        reg = high ? static_cast<uint16_t>((reg & 0x00FF) | (value << 8))
                   : static_cast<uint16_t>((reg & 0xFF00) | value);
    }
    return static_cast<uint8_t>(high ? reg >> 8 : reg);
}

uint8_t DmaPair::read_register(int controller_index, int reg) {
    Controller& controller = controllers_[controller_index];
    if (reg < 8) {
        DmaChannel& channel = channels_[controller_index * 4 + reg / 2];
        // Reads show the moving current value, not the base that was written.
        uint16_t& value = (reg & 1) ? channel.current_count_ : channel.current_address_;
        return access_byte(controller, value, false, 0);
    }
    if (reg == 8) {  // status: terminal counts (cleared by the read)
        uint8_t status = controller.status;
        controller.status = static_cast<uint8_t>(controller.status & 0xF0);
        return status;
    }
    if (reg == 0xF) {  // the masks, as later chipsets let them be read
        uint8_t masks = 0xF0;
        for (int i = 0; i < 4; ++i)
            if (channels_[controller_index * 4 + i].masked_) masks |= static_cast<uint8_t>(1u << i);
        return masks;
    }
    return reg == 0xD ? 0 : 0xFF;  // the temporary register reads 0; the rest are write-only
}

void DmaPair::write_register(int controller_index, int reg, uint8_t value) {
    Controller& controller = controllers_[controller_index];
    DmaChannel* channels = &channels_[controller_index * 4];
    if (reg < 8) {
        DmaChannel& channel = channels[reg / 2];
        bool count = (reg & 1) != 0;
        // Each byte written copies the whole base into the current register, so even the first
        // half of a new value discards the channel's progress.
        uint16_t& base = count ? channel.base_count_ : channel.base_address_;
        access_byte(controller, base, true, value);
        (count ? channel.current_count_ : channel.current_address_) = base;
        return;
    }
    switch (reg) {
        case 0x8:
            controller.command = value;
            break;
        case 0xA:
            channels[value & 3].masked_ = (value & 0x04) != 0;
            break;
        case 0xB:
            // The low two bits pick the channel: 59h sets channel 1 to read memory with auto-init.
            channels[value & 3].mode_ = value;
            channels[value & 3].programmed_ = true;
            break;
        case 0xC:
            controller.high_byte = false;
            break;
        case 0xD:  // master clear
            // Clears command, status and flip-flop; modes, addresses and counts survive. On the
            // second controller the masking also covers channel 4, which stops channels 0-3 until
            // it is unmasked.
            controller = Controller{};
            for (int i = 0; i < 4; ++i) channels[i].masked_ = true;
            break;
        case 0xE:
            for (int i = 0; i < 4; ++i) channels[i].masked_ = false;
            break;
        case 0xF:
            for (int i = 0; i < 4; ++i) channels[i].masked_ = (value & (1u << i)) != 0;
            break;
        default:  // the request register: software requests are not used on the PC
            break;
    }
}

}  // namespace emu
