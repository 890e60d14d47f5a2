#include "modlib/error_texts.h"
#include "modlib/sample_info.h"
#include "sound/ems.h"
#include "sound/mixer.h"
#include "sound/mixer_slots.h"
#include "sound/sample_reader.h"

SampleSlot sample_slots[MIXER_SLOT_COUNT];
int16_t mixer_ems_handle = -1;

namespace {

// Memory samples are read in blocks small enough that a block addressed afresh never
// crosses a 64 KiB addressing window.
constexpr uint16_t MEMORY_BLOCK_BYTES = 8000;

int16_t free_slot() {
    for (int16_t i = 0; i < MIXER_SLOT_COUNT; ++i) {
        if (sample_slots[i].kind == SlotKind::empty) return i;
    }
    return -1;
}

void copy_to_ems(int16_t handle, uint32_t length) {
    uint16_t page = 0;
    for (uint32_t done = 0; done < length; done += EMS_PAGE_SIZE, ++page) {
        ems_map(handle, page, 0);
        uint32_t rest = length - done;
        sample_reader_read(FarPtr{ems_page_frame, 0}, rest < EMS_PAGE_SIZE ? rest : EMS_PAGE_SIZE);
    }
}

void copy_to_memory(uint16_t segment, uint32_t length) {
    FarPtr base{segment, 0};
    for (uint32_t done = 0; done < length; done += MEMORY_BLOCK_BYTES) {
        uint32_t rest = length - done;
        sample_reader_read(far_add(base, done),
                           rest < MEMORY_BLOCK_BYTES ? rest : MEMORY_BLOCK_BYTES);
    }
}

// EMS first when there is a driver; its refusal is no error, the sample then goes to
// conventional memory.
bool store_sample(SampleSlot& slot, uint32_t length) {
    if (ems_present) {
        int16_t handle = ems_alloc_bytes(length);
        if (handle != -1) {
            slot = SampleSlot{SlotKind::ems, 0, handle, length};
            // Remembered before the copy maps any page, so that a render in between
            // restores the mapping this load relies on.
            mixer_ems_handle = handle;
            copy_to_ems(handle, length);
            return true;
        }
    }
    uint16_t segment = dos_alloc(length);
    if (segment == 0) return false;
    copy_to_memory(segment, length);
    slot = SampleSlot{SlotKind::memory, segment, -1, length};
    return true;
}

}  // namespace

const SampleSlot* slot_of(int16_t handle) {
    if (handle < 0 || handle >= MIXER_SLOT_COUNT) return nullptr;
    const SampleSlot& slot = sample_slots[handle];
    return slot.kind == SlotKind::empty ? nullptr : &slot;
}

int16_t mixer_sample_load(int16_t file, uint32_t length, uint32_t, uint32_t, uint16_t flags) {
    uint16_t output_flags = static_cast<uint16_t>((flags | SAMPLE_SIGNED) & ~SAMPLE_16BIT);
    sample_reader_init(file, flags, output_flags);
    int16_t number = free_slot();
    if (number < 0) {
        set_error(ERROR_OUT_OF_HANDLES);
        return -1;
    }
    if (!store_sample(sample_slots[number], length)) {
        set_error(ERROR_SAMPLE_TOO_BIG);
        return -1;
    }
    return number;
}

void mixer_sample_unload(int16_t handle) {
    if (handle < 0 || handle >= MIXER_SLOT_COUNT) return;
    SampleSlot& slot = sample_slots[handle];
    if (slot.kind == SlotKind::ems) ems_free(slot.ems_handle);
    if (slot.kind == SlotKind::memory) dos_free(slot.segment);
    slot = SampleSlot{SlotKind::empty, 0, -1, 0};
    mixer_ems_handle = -1;
}
