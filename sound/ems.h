// A thin layer over the EMS driver (interrupt 67h): detection, 16 KiB pages, mapping into
// physical page 0 of the page frame, and saving the mapping around the mixer's work.
#pragma once

#include <cstdint>

constexpr uint32_t EMS_PAGE_SIZE = 16384;

extern int16_t ems_present;
extern uint16_t ems_page_frame;  // segment, or 0xFFFF when the driver refused to say

// Prints the driver's version and page counts once; 0 (after "No EMS detected.") when there
// is no driver.
[[nodiscard]] int16_t ems_init();
[[nodiscard]] uint8_t ems_version();
[[nodiscard]] uint16_t ems_free_pages();
[[nodiscard]] uint16_t ems_total_pages();
// A handle, or -1 when the driver refuses.
[[nodiscard]] int16_t ems_alloc_pages(uint16_t pages);
[[nodiscard]] int16_t ems_alloc_bytes(uint32_t bytes);
void ems_free(int16_t handle);
void ems_map(int16_t handle, uint16_t logical_page, uint8_t physical_page);
// Both return the driver's status (AH); 0 is success.
[[nodiscard]] uint8_t ems_save_map(int16_t handle);
[[nodiscard]] uint8_t ems_restore_map(int16_t handle);

// Forgets an earlier ems_init, for tests that start a new machine.
void ems_reset();
