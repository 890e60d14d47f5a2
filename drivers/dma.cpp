/*
 * Programs, masks and polls the PC's two 8237 DMA controllers, and hands out DOS memory that one
 * transfer can cover. A constant table gives the ports and command bytes of each channel, so the
 * same code drives the byte channels 0 to 3 and the word channels 4 to 7. A caller gets a buffer
 * from dma_buffer_alloc, passes it to dma_program and may poll dma_remaining; dma_stop has to come
 * before dma_buffer_free, which does not mask the channel.
 */
#include "drivers/dma.h"

namespace {

struct DmaChannel {
    uint8_t mask;
    uint8_t unmask;
    uint16_t page_port;
    uint16_t address_port;
    uint16_t count_port;
    uint16_t single_mask_port;
    uint16_t mode_port;
    uint16_t flip_flop_port;
    uint8_t play_mode;
    uint8_t record_mode;
};

constexpr DmaChannel CHANNELS[DMA_CHANNEL_COUNT] = {
    {0x04, 0x00, 0x87, 0x00, 0x01, 0x0A, 0x0B, 0x0C, 0x48, 0x44},
    {0x05, 0x01, 0x83, 0x02, 0x03, 0x0A, 0x0B, 0x0C, 0x49, 0x45},
    {0x06, 0x02, 0x81, 0x04, 0x05, 0x0A, 0x0B, 0x0C, 0x4A, 0x46},
    {0x07, 0x03, 0x82, 0x06, 0x07, 0x0A, 0x0B, 0x0C, 0x4B, 0x47},
    {0x04, 0x00, 0x8F, 0xC0, 0xC2, 0xD4, 0xD6, 0xD8, 0x48, 0x44},
    {0x05, 0x01, 0x8B, 0xC4, 0xC6, 0xD4, 0xD6, 0xD8, 0x49, 0x45},
    {0x06, 0x02, 0x89, 0xC8, 0xCA, 0xD4, 0xD6, 0xD8, 0x4A, 0x46},
    {0x07, 0x03, 0x8A, 0xCC, 0xCE, 0xD4, 0xD6, 0xD8, 0x4B, 0x47},
};

constexpr uint8_t AUTO_INIT = 0x10;
constexpr uint8_t FIRST_WORD_CHANNEL = 4;
// Two readings of a moving counter may differ by a few transfers; more means a torn read.
constexpr uint16_t STEADY_READING = 64;

bool same_page(uint32_t first, uint32_t last) {
    return first >> 16 == last >> 16;
}

// The loop types must stay numbered after the single-cycle ones, since one comparison decides on
// auto-init. DMA_PLAY_LOOP on channel 1 gives 0x49 + 0x10 = 0x59.
uint8_t mode_byte(const DmaChannel& channel, uint8_t type) {
    bool play = type == DMA_PLAY || type == DMA_PLAY_LOOP;
    uint8_t mode = play ? channel.play_mode : channel.record_mode;
    return type >= DMA_RECORD_LOOP ? static_cast<uint8_t>(mode + AUTO_INIT) : mode;
}

void out_word_bytes(uint16_t port, uint16_t value) {
    port_out(port, static_cast<uint8_t>(value));
    port_out(port, static_cast<uint8_t>(value >> 8));
}

uint16_t in_word_bytes(uint16_t port) {
    uint8_t low = port_in(port);
    uint8_t high = port_in(port);
    return static_cast<uint16_t>(low | high << 8);
}

}  // namespace

int16_t dma_program(uint8_t channel, FarPtr buffer, uint16_t length, uint8_t type) {
    if (channel >= DMA_CHANNEL_COUNT || type > DMA_PLAY_LOOP) return 0;
    bool words = channel >= FIRST_WORD_CHANNEL;
    auto count = static_cast<uint16_t>(words ? length / 2 : length);
    // A count of 0 would program the controller's largest transfer (64 K units), far past
    // the buffer.
    if (count == 0) return 0;
    uint32_t p = far_linear(buffer);
    if (!same_page(p, p + length - 1)) return 0;
    const DmaChannel& c = CHANNELS[channel];
    // Word channels take a word address whose top bit is physical bit 16: 0x12000 becomes 0x9000,
    // with page 0x01.
    uint16_t address = static_cast<uint16_t>(words ? p >> 1 : p);
    // Masked until the end, so a device request cannot start a transfer from half-written
    // registers.
    port_out(c.single_mask_port, c.mask);
    port_out(c.mode_port, mode_byte(c, type));
    port_out(c.flip_flop_port, 0);
    out_word_bytes(c.address_port, address);
    port_out(c.page_port, static_cast<uint8_t>(p >> 16));
    port_out(c.flip_flop_port, 0);
    // The controller moves one unit more than its count: 4096 bytes on channel 5 are 2048 words,
    // written as 2047.
    out_word_bytes(c.count_port, static_cast<uint16_t>(count - 1));
    port_out(c.single_mask_port, c.unmask);
    return 1;
}

void dma_stop(uint8_t channel) {
    if (channel >= DMA_CHANNEL_COUNT) return;
    port_out(CHANNELS[channel].single_mask_port, CHANNELS[channel].mask);
}

uint16_t dma_remaining(uint8_t channel) {
    if (channel >= DMA_CHANNEL_COUNT) return 0;
    const DmaChannel& c = CHANNELS[channel];
    // The channels of a controller share its flip-flop, so an interrupt handler using it between
    // two bytes would swap low and high.
    uint16_t state = interrupts_disable();
    port_out(c.flip_flop_port, 0xFF);
    uint16_t first = 0;
    uint16_t second = 0;
    // The counter runs down, so a good second reading lies at or just below the first. If 0x0200
    // drops to 0x01FF between the bytes, the first reads as 0x0100, the unsigned difference wraps
    // to a large value and both are read again.
    do {
        first = in_word_bytes(c.count_port);
        second = in_word_bytes(c.count_port);
    } while (static_cast<uint16_t>(first - second) > STEADY_READING);
    interrupts_restore(state);
    return channel >= FIRST_WORD_CHANNEL ? static_cast<uint16_t>(second * 2) : second;
}

FarPtr dma_buffer_alloc(uint16_t size) {
    if (size == 0) return FarPtr{0, 0};
    uint16_t segment = dos_alloc(size);
    if (segment == 0) return FarPtr{0, 0};
    FarPtr block{segment, 0};
    uint32_t p = far_linear(block);
    if (same_page(p, p + size - 1)) return block;
    // Keep the part below the boundary held while asking again, so the next block cannot
    // start inside it; a failed shrink only keeps more held for the moment.
    (void)dos_resize(segment, 0x10000 - (p & 0xFFFF));
    // Each retry holds its rejected block until the deeper call returns, so the recursion ends
    // with a fitting block or when DOS has no memory left.
    FarPtr result = dma_buffer_alloc(size);
    dos_free(segment);
    return result;
}

void dma_buffer_free(FarPtr buffer) {
    if (buffer.segment != 0) dos_free(buffer.segment);
}
