// Ownership of blocks that come from the C allocator: texts, loader buffers.
#pragma once

#include <cstdlib>
#include <memory>

struct FreeDeleter {
    void operator()(void* block) const noexcept { std::free(block); }
};

// An owned, NUL-terminated text, or null.
using Text = std::unique_ptr<char[], FreeDeleter>;

template <class T>
using OwnedArray = std::unique_ptr<T[], FreeDeleter>;
