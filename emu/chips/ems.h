// An EMS 4.0 driver as a DOS device driver would be: its header at 0100:0000 with the name
// "EMMXXXX0" at offset 10 (where programs look for it through the int 67h vector), functions
// 40h-48h of int 67h with their status codes, and a page frame of four 16 KiB pages at E000.
// The frame is ordinary memory: mapping a page copies the page it replaces back to its
// handle and the new one in, so DMA and far pointers see what is mapped. (One logical page
// mapped into two frame pages at once is two copies here, not one.)
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "emu/core/memory.h"
#include "platform/platform.h"

namespace emu {

class EmsDriver {
  public:
    static constexpr uint16_t DEVICE_SEGMENT = 0x0100;
    static constexpr uint16_t ENTRY_OFFSET = 0x0012;
    static constexpr uint16_t FRAME_SEGMENT = 0xE000;
    static constexpr uint32_t PAGE_BYTES = 16384;
    static constexpr int FRAME_PAGES = 4;
    static constexpr int HANDLES = 255;  // handle 0 is the system's and holds no pages

    // Writes the device header into `memory`.
    EmsDriver(Memory& memory, uint16_t total_pages);

    [[nodiscard]] static FarPtr entry() { return FarPtr{DEVICE_SEGMENT, ENTRY_OFFSET}; }
    // One int 67h call: AH the function, status back in AH.
    void call(Registers& registers);

    [[nodiscard]] uint16_t total_pages() const { return total_pages_; }
    [[nodiscard]] uint16_t free_pages() const { return free_pages_; }

  private:
    struct Mapping {
        int handle = -1;
        uint16_t page = 0;
    };
    using PageMap = std::array<Mapping, FRAME_PAGES>;
    struct Handle {
        bool used = false;
        uint16_t pages = 0;
        std::vector<uint8_t> data;
        bool saved = false;
        PageMap saved_map{};
    };

    [[nodiscard]] uint8_t allocate(Registers& registers);
    [[nodiscard]] uint8_t map(Registers& registers);
    [[nodiscard]] uint8_t release(uint16_t handle);
    [[nodiscard]] uint8_t save(uint16_t handle);
    [[nodiscard]] uint8_t restore(uint16_t handle);
    [[nodiscard]] bool valid(uint16_t handle) const {
        return handle > 0 && handle < HANDLES && handles_[handle].used;
    }
    [[nodiscard]] uint8_t* frame(int physical) {
        return memory_.data() + FRAME_SEGMENT * 16u + static_cast<uint32_t>(physical) * PAGE_BYTES;
    }
    [[nodiscard]] uint8_t* page_data(const Mapping& mapping) {
        return handles_[mapping.handle].data.data() + mapping.page * PAGE_BYTES;
    }
    void write_back(int physical);
    void map_page(int physical, Mapping mapping);

    Memory& memory_;
    uint16_t total_pages_;
    uint16_t free_pages_;
    std::vector<Handle> handles_;
    PageMap map_{};
};

}  // namespace emu
