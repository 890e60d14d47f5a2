/*
 * Wraps the EMS driver's interrupt 67h: each request puts a function number in AH, goes through
 * call(), and takes its result from the returned registers. ems_init looks for the driver by name
 * before issuing any request, then records the page frame and sets ems_present. Callers allocate a
 * handle, map its logical pages into the frame to reach the data, and free the handle afterwards.
 */
#include "sound/ems.h"

#include "platform/platform.h"

int16_t ems_present = 0;
uint16_t ems_page_frame = 0xFFFF;

namespace {

constexpr uint8_t EMS_VECTOR = 0x67;
constexpr char DEVICE_NAME[] = "EMMXXXX0";
constexpr uint16_t DEVICE_NAME_OFFSET = 10;

uint8_t high_byte(uint16_t word) {
    return static_cast<uint8_t>(word >> 8);
}

// Registers not passed in are zero, and results come back in the returned copy.
Registers call(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
    Registers r{};
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    int67(r);
    return r;
}

// The driver's device header carries its name at a fixed offset of the vector's segment.
bool driver_name_present() {
    FarPtr name{vector_get(EMS_VECTOR).segment, DEVICE_NAME_OFFSET};
    // The terminating zero is left out of the comparison, so exactly the eight name characters
    // must match.
    for (uint16_t i = 0; i < sizeof DEVICE_NAME - 1; ++i) {
        if (far_read8(FarPtr{name.segment, static_cast<uint16_t>(name.offset + i)}) !=
            static_cast<uint8_t>(DEVICE_NAME[i])) {
            return false;
        }
    }
    return true;
}

// The segment in BX counts only when the status in AH is 0; otherwise 0xFFFF marks the frame as
// unknown.
uint16_t page_frame() {
    Registers r = call(0x4100);
    return high_byte(r.ax) == 0 ? r.bx : 0xFFFF;
}

}  // namespace

int16_t ems_init() {
    // Once a driver has been found, later calls neither probe nor print again; after a failed
    // search the next call searches anew.
    if (ems_present) return 1;
    if (!driver_name_present()) {
        console_print("No EMS detected.\n");
        ems_present = 0;
        return 0;
    }
    uint8_t version = ems_version();
    ems_page_frame = page_frame();
    uint16_t free_pages = ems_free_pages();
    uint16_t total_pages = ems_total_pages();
    // The version byte holds the major number in its high four bits and the minor in its low four,
    // so 0x40 prints as 4.0.
    console_print("EMS version %d.%d detected. Total %d pages, free %d pages. (fseg %X)\n",
                  version / 16, version % 16, total_pages, free_pages, ems_page_frame);
    ems_present = 1;
    return 1;
}

void ems_reset() {
    ems_present = 0;
    ems_page_frame = 0xFFFF;
}

uint8_t ems_version() {
    return static_cast<uint8_t>(call(0x4600).ax);
}

uint16_t ems_free_pages() {
    return call(0x4200).bx;
}

uint16_t ems_total_pages() {
    return call(0x4200).dx;
}

int16_t ems_alloc_pages(uint16_t pages) {
    Registers r = call(0x4300, pages);
    return high_byte(r.ax) == 0 ? static_cast<int16_t>(r.dx) : int16_t{-1};
}

int16_t ems_alloc_bytes(uint32_t bytes) {
    // Rounded up without (bytes + 0x3FFF), which would wrap for the largest requests and
    // hand back too few pages.
    uint32_t pages = bytes / EMS_PAGE_SIZE + (bytes % EMS_PAGE_SIZE != 0 ? 1 : 0);
    // Checked before narrowing to 16 bits: 65536 pages would become a request for 0. A request of
    // 16385 bytes takes 2 pages.
    if (pages > 0xFFFF) return -1;
    return ems_alloc_pages(static_cast<uint16_t>(pages));
}

void ems_free(int16_t handle) {
    call(0x4500, 0, static_cast<uint16_t>(handle));
}

void ems_map(int16_t handle, uint16_t logical_page, uint8_t physical_page) {
    // The physical page travels in AL beside the function number, the logical page in BX and the
    // handle in DX.
    call(static_cast<uint16_t>(0x4400 | physical_page), logical_page,
         static_cast<uint16_t>(handle));
}

uint8_t ems_save_map(int16_t handle) {
    return high_byte(call(0x4700, 0, static_cast<uint16_t>(handle)).ax);
}

uint8_t ems_restore_map(int16_t handle) {
    return high_byte(call(0x4800, 0, static_cast<uint16_t>(handle)).ax);
}
