// Card memory: byte access through the GF1's address registers, the size test, and the
// manager whose free list lives in card memory itself. A free node holds, at the block's
// address, its size and the address of the next free block (u32 each, little-endian); the
// list is ordered by address and never merges across a 256 KiB bank boundary.
#include "drivers/gus_gf1.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t BANK_BYTES = 0x40000;
constexpr uint32_t FIRST_BLOCK = 32;  // the first 32 bytes hold the stopped voices' zeros
constexpr uint32_t GRAIN = 32;
constexpr uint32_t MIN_REST = 8;

void set_dram_address(uint32_t address) {
    gf1_write16(GF1_DRAM_LOW, static_cast<uint16_t>(address));
    gf1_write8(GF1_DRAM_HIGH, static_cast<uint8_t>(address >> 16));
}

uint32_t peek32(uint32_t address) {
    uint32_t value = 0;
    for (uint32_t i = 4; i-- > 0;) value = value << 8 | dram_peek(address + i);
    return value;
}

void poke32(uint32_t address, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i) dram_poke(address + i, static_cast<uint8_t>(value >> 8 * i));
}

uint32_t node_size(uint32_t node) {
    return peek32(node);
}
uint32_t node_next(uint32_t node) {
    return peek32(node + 4);
}
void set_node_size(uint32_t node, uint32_t size) {
    poke32(node, size);
}
void set_node_next(uint32_t node, uint32_t next) {
    poke32(node + 4, next);
}

// Points the predecessor (or the list head when there is none) at `node`.
void link_after(uint32_t predecessor, uint32_t node) {
    if (predecessor == 0)
        gus_state().free_head = node;
    else
        set_node_next(predecessor, node);
}

bool same_bank(uint32_t a, uint32_t b) {
    return a / BANK_BYTES == b / BANK_BYTES;
}

uint32_t rounded(uint32_t size) {
    return (size + GRAIN - 1) & ~(GRAIN - 1);
}

// The largest size that still rounds up without wrapping past zero.
constexpr uint32_t LARGEST_REQUEST = 0xFFFFFFFFu - (GRAIN - 1);

}  // namespace

void dram_poke(uint32_t address, uint8_t value) {
    set_dram_address(address);
    port_out(gus_port(GUS_DRAM_DATA), value);
}

uint8_t dram_peek(uint32_t address) {
    set_dram_address(address);
    return port_in(gus_port(GUS_DRAM_DATA));
}

void dram_write(uint32_t address, const uint8_t* bytes, uint32_t count) {
    while (count > 0) {
        uint32_t room = 0x10000 - (address & 0xFFFF);
        uint32_t piece = count < room ? count : room;
        gf1_write8(GF1_DRAM_HIGH, static_cast<uint8_t>(address >> 16));
        for (uint32_t i = 0; i < piece; ++i) {
            gf1_write16(GF1_DRAM_LOW, static_cast<uint16_t>(address + i));
            port_out(gus_port(GUS_DRAM_DATA), bytes[i]);
        }
        address += piece;
        bytes += piece;
        count -= piece;
    }
}

uint16_t dram_size() {
    for (uint32_t bank = 0; bank < 4; ++bank) {
        uint32_t address = bank * BANK_BYTES;
        uint8_t saved = dram_peek(address);
        dram_poke(address, 0xAA);
        uint8_t back = dram_peek(address);
        dram_poke(address, saved);
        if (back != 0xAA) return static_cast<uint16_t>(bank * 256);
    }
    return 1024;
}

void dram_init() {
    uint32_t total = static_cast<uint32_t>(dram_size()) * 1024;
    gus_state().free_head = 0;
    if (total == 0) return;  // no memory answers: nothing to hand out
    gus_state().free_head = FIRST_BLOCK;
    set_node_size(FIRST_BLOCK, total - FIRST_BLOCK);
    set_node_next(FIRST_BLOCK, 0);

    // Carving out every bank and giving them back leaves one block per bank.
    uint32_t banks = total / BANK_BYTES;
    uint32_t blocks[4] = {};
    uint32_t sizes[4] = {};
    for (uint32_t bank = 0; bank < banks; ++bank) {
        sizes[bank] = bank == 0 ? BANK_BYTES - FIRST_BLOCK : BANK_BYTES;
        blocks[bank] = dram_alloc(sizes[bank]);
    }
    for (uint32_t bank = 0; bank < banks; ++bank) dram_free(sizes[bank], blocks[bank]);
}

uint32_t dram_alloc(uint32_t size) {
    if (size == 0 || size > LARGEST_REQUEST) return 0;
    size = rounded(size);

    uint32_t predecessor = 0;
    uint32_t block = gus_state().free_head;
    uint32_t block_size = 0;
    while (block != 0) {
        block_size = node_size(block);
        if (block_size >= size) break;
        predecessor = block;
        block = node_next(block);
    }
    if (block == 0) return 0;

    uint32_t next = node_next(block);
    uint32_t replacement = next;
    if (block_size - size >= MIN_REST) {
        replacement = block + size;
        set_node_size(replacement, block_size - size);
        set_node_next(replacement, next);
    }
    link_after(predecessor, replacement);
    set_node_size(block, size);
    return block;
}

void dram_free(uint32_t size, uint32_t address) {
    if (size == 0 || size > LARGEST_REQUEST) return;
    size = rounded(size);
    set_node_size(address, size);

    uint32_t predecessor = 0;
    uint32_t following = gus_state().free_head;
    while (following != 0 && following <= address) {
        predecessor = following;
        following = node_next(following);
    }
    set_node_next(address, following);
    link_after(predecessor, address);

    uint32_t block = address;
    if (predecessor != 0 && same_bank(predecessor, address)) {
        uint32_t predecessor_size = node_size(predecessor);
        if (predecessor + predecessor_size == address) {
            size += predecessor_size;
            set_node_size(predecessor, size);
            set_node_next(predecessor, following);
            block = predecessor;
        }
    }
    if (following != 0 && same_bank(block, following) && block + size == following) {
        set_node_size(block, size + node_size(following));
        set_node_next(block, node_next(following));
    }
}

void dram_dump() {
    for (uint32_t node = gus_state().free_head; node != 0;) {
        uint32_t next = node_next(node);
        console_print("Node %ld, size %ld, next %ld\n", static_cast<long>(node),
                      static_cast<long>(node_size(node)), static_cast<long>(next));
        node = next;
    }
}

uint32_t dram_free_total() {
    uint32_t total = 0;
    for (uint32_t node = gus_state().free_head; node != 0; node = node_next(node))
        total += node_size(node);
    return total;
}
