/*
 * Serves expanded memory calls by copying pages between per-handle storage and a frame in ordinary
 * memory. A call is dispatched on AH, and the chosen function returns a status that goes back in
 * AH. The current map records which handle and logical page each frame page holds. Mapping and
 * restoring both go through map_page, which stores the outgoing page before loading the new one,
 * so the map must always agree with what the frame contains.
 */
#include "emu/chips/ems.h"

#include <cstring>

namespace emu {

namespace {

constexpr uint8_t OK = 0x00;
constexpr uint8_t BAD_HANDLE = 0x83;
constexpr uint8_t BAD_FUNCTION = 0x84;
constexpr uint8_t NO_HANDLES = 0x85;
constexpr uint8_t SAVE_RESTORE_ERROR = 0x86;
constexpr uint8_t MORE_THAN_TOTAL = 0x87;
constexpr uint8_t MORE_THAN_FREE = 0x88;
constexpr uint8_t ZERO_PAGES = 0x89;
constexpr uint8_t BAD_LOGICAL_PAGE = 0x8A;
constexpr uint8_t BAD_PHYSICAL_PAGE = 0x8B;
constexpr uint8_t ALREADY_SAVED = 0x8D;
constexpr uint8_t NOTHING_SAVED = 0x8E;
constexpr uint8_t VERSION = 0x40;

// AL is kept, since it can carry a result.
void set_status(Registers& registers, uint8_t status) {
    registers.ax = static_cast<uint16_t>((status << 8) | (registers.ax & 0xFF));
}

}  // namespace

EmsDriver::EmsDriver(Memory& memory, uint16_t total_pages)
    : memory_(memory), total_pages_(total_pages), free_pages_(total_pages), handles_(HANDLES) {
    uint32_t header = DEVICE_SEGMENT * 16u;
    memory_.write32(header, 0xFFFFFFFF);  // the last driver in the chain
    memory_.write16(header + 4, 0xC000);  // character device with IOCTL
    // Both entry pointers of the header lead to the same place, offset 12h, just past the 18 bytes
    // written here.
    memory_.write16(header + 6, ENTRY_OFFSET);
    memory_.write16(header + 8, ENTRY_OFFSET);
    std::memcpy(memory_.data() + header + 10, "EMMXXXX0", 8);
    // Marked used for form's sake: allocation starts at 1 and valid() rejects 0, so programs
    // cannot map or release it.
    handles_[0].used = true;
}

void EmsDriver::call(Registers& registers) {
    uint8_t function = static_cast<uint8_t>(registers.ax >> 8);
    uint8_t status = OK;
    switch (function) {
        case 0x40:
            break;
        case 0x41:
            registers.bx = FRAME_SEGMENT;
            break;
        case 0x42:
            registers.bx = free_pages_;
            registers.dx = total_pages_;
            break;
        case 0x43:
            status = allocate(registers);
            break;
        case 0x44:
            status = map(registers);
            break;
        case 0x45:
            status = release(registers.dx);
            break;
        case 0x46:
            // Puts 40h in AL; set_status then fills AH with the status.
            registers.ax = VERSION;
            break;
        case 0x47:
            status = save(registers.dx);
            break;
        case 0x48:
            status = restore(registers.dx);
            break;
        default:
            status = BAD_FUNCTION;
    }
    set_status(registers, status);
}

// Nothing changes until a free slot is found, so every failure leaves DX and the free count as
// they were. The total is checked before the free count so that a request that could never succeed
// gets its own status.
uint8_t EmsDriver::allocate(Registers& registers) {
    uint16_t pages = registers.bx;
    if (pages == 0) return ZERO_PAGES;
    if (pages > total_pages_) return MORE_THAN_TOTAL;
    if (pages > free_pages_) return MORE_THAN_FREE;
    for (uint16_t number = 1; number < HANDLES; ++number) {
        Handle& handle = handles_[number];
        if (handle.used) continue;
        handle = Handle{};
        handle.used = true;
        handle.pages = pages;
        handle.data.assign(pages * PAGE_BYTES, 0);
        free_pages_ = static_cast<uint16_t>(free_pages_ - pages);
        registers.dx = number;
        return OK;
    }
    return NO_HANDLES;
}

uint8_t EmsDriver::map(Registers& registers) {
    int physical = registers.ax & 0xFF;
    uint16_t handle = registers.dx;
    uint16_t logical = registers.bx;
    if (!valid(handle)) return BAD_HANDLE;
    if (physical >= FRAME_PAGES) return BAD_PHYSICAL_PAGE;
    // Logical page FFFFh unmaps the frame page, but the handle must still be valid.
    if (logical != 0xFFFF && logical >= handles_[handle].pages) return BAD_LOGICAL_PAGE;
    map_page(physical, logical == 0xFFFF ? Mapping{} : Mapping{handle, logical});
    return OK;
}

uint8_t EmsDriver::release(uint16_t handle) {
    if (!valid(handle)) return BAD_HANDLE;
    Handle& record = handles_[handle];
    if (record.saved) return SAVE_RESTORE_ERROR;
    // The frame's contents are dropped, not written back, as the storage is about to go. A mapping
    // left behind would make a later write_back copy into freed storage.
    for (Mapping& mapping : map_)
        if (mapping.handle == handle) mapping = Mapping{};
    free_pages_ = static_cast<uint16_t>(free_pages_ + record.pages);
    record = Handle{};
    return OK;
}

// Records the map of the whole frame, whichever handles it shows, but not the page contents. Each
// handle has room for one saved map.
uint8_t EmsDriver::save(uint16_t handle) {
    if (!valid(handle)) return BAD_HANDLE;
    Handle& record = handles_[handle];
    if (record.saved) return ALREADY_SAVED;
    record.saved = true;
    record.saved_map = map_;
    return OK;
}

uint8_t EmsDriver::restore(uint16_t handle) {
    if (!valid(handle)) return BAD_HANDLE;
    Handle& record = handles_[handle];
    if (!record.saved) return NOTHING_SAVED;
    // The saved map is used up, which allows the handle to be saved again or released.
    record.saved = false;
    for (int physical = 0; physical < FRAME_PAGES; ++physical) {
        Mapping wanted = record.saved_map[physical];
        if (wanted.handle >= 0 && !handles_[wanted.handle].used) wanted = Mapping{};
        map_page(physical, wanted);
    }
    return OK;
}

// Bytes written to an unmapped frame page have no owner, so nothing is stored for them.
void EmsDriver::write_back(int physical) {
    if (map_[physical].handle >= 0)
        std::memcpy(page_data(map_[physical]), frame(physical), PAGE_BYTES);
}

// The outgoing page is stored while the map still names it. If frame page 0 holds an edited page
// that is now also wanted in frame page 1, page 0 is stored first, so the new copy includes the
// edits.
void EmsDriver::map_page(int physical, Mapping mapping) {
    write_back(physical);
    for (int other = 0; other < FRAME_PAGES; ++other) {  // bring an aliased copy up to date
        const Mapping& current = map_[other];
        if (other != physical && current.handle == mapping.handle && current.page == mapping.page)
            write_back(other);
    }
    map_[physical] = mapping;
    // Unmapping copies nothing in, so the old bytes stay visible in the frame.
    if (mapping.handle >= 0) std::memcpy(frame(physical), page_data(mapping), PAGE_BYTES);
}

}  // namespace emu
