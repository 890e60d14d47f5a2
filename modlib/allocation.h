// The one way the module library allocates: each form gives null, or false, with "Error
// allocating structure" set when the memory cannot be had, and none of them throws.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "modlib/error_texts.h"

// One record on the heap, value-initialised or built from `args`.
template <class T, class... Args>
[[nodiscard]] std::unique_ptr<T> allocate_record(Args&&... args) {
    std::unique_ptr<T> record(new (std::nothrow) T{std::forward<Args>(args)...});
    if (record == nullptr) set_error(ERROR_ALLOCATING_STRUCTURE);
    return record;
}

// `count` value-initialised entries; no entries at all count as a failed allocation.
template <class T>
[[nodiscard]] std::unique_ptr<T[]> allocate_array(uint32_t count) {
    std::unique_ptr<T[]> array(count == 0 ? nullptr : new (std::nothrow) T[count]{});
    if (array == nullptr) set_error(ERROR_ALLOCATING_STRUCTURE);
    return array;
}

// Runs `grow`, which sizes standard containers, and turns running out of memory into a
// failure like the others.
template <class Grow>
[[nodiscard]] bool allocated(Grow&& grow) {
    try {
        std::forward<Grow>(grow)();
        return true;
    } catch (const std::bad_alloc&) {
        set_error(ERROR_ALLOCATING_STRUCTURE);
        return false;
    }
}
