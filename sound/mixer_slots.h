// The mixer's sample slots, shared by sample loading and rendering.
#pragma once

#include <cstdint>

#include "sound/mixer.h"

enum class SlotKind : uint8_t { empty, memory, ems };

struct SampleSlot {
    SlotKind kind;
    uint16_t segment;    // memory block, paragraph aligned
    int16_t ems_handle;  // logical pages of 16 KiB, in order
    uint32_t length;     // bytes, one per sample
};

extern SampleSlot sample_slots[MIXER_SLOT_COUNT];

// Handle of the latest EMS allocation, under which the render saves the page mapping; -1
// when none.
extern int16_t mixer_ems_handle;

// The slot behind a voice's handle, or null for a handle that names no loaded sample.
[[nodiscard]] const SampleSlot* slot_of(int16_t handle);
