// The near heap behind operator new: the space the linker script leaves between .bss and
// the stack, handed out first fit in blocks that carry their size. Only a few small records
// are ever allocated, so a free merges with the blocks after it and nothing cleverer.
#include <cstddef>
#include <cstdint>
#include <new>

extern "C" {
extern unsigned char __heap_start[];
extern unsigned char __heap_end[];
}

namespace {

struct Block {
    uint16_t size;  // bytes of the block, header included
    uint16_t used;
};

constexpr uint16_t ALIGNMENT = 4;
static_assert(sizeof(Block) == ALIGNMENT);

bool heap_ready = false;

Block* first_block() {
    return reinterpret_cast<Block*>(__heap_start);
}

Block* after(Block* block) {
    return reinterpret_cast<Block*>(reinterpret_cast<unsigned char*>(block) + block->size);
}

bool inside(Block* block) {
    return reinterpret_cast<unsigned char*>(block) < __heap_end;
}

void prepare_heap() {
    Block* all = first_block();
    all->size = static_cast<uint16_t>(__heap_end - __heap_start);
    all->used = 0;
    heap_ready = true;
}

void merge_following(Block* block) {
    for (Block* next = after(block); inside(next) && !next->used; next = after(block)) {
        block->size = static_cast<uint16_t>(block->size + next->size);
    }
}

void* allocate(size_t bytes) {
    if (!heap_ready) prepare_heap();
    if (bytes > 0xFFF0u) return nullptr;
    auto needed =
        static_cast<uint16_t>((bytes + sizeof(Block) + ALIGNMENT - 1) & ~(ALIGNMENT - 1u));
    for (Block* block = first_block(); inside(block); block = after(block)) {
        if (block->used) continue;
        merge_following(block);
        if (block->size < needed) continue;
        if (static_cast<uint16_t>(block->size - needed) >= 2 * sizeof(Block)) {
            Block* rest =
                reinterpret_cast<Block*>(reinterpret_cast<unsigned char*>(block) + needed);
            rest->size = static_cast<uint16_t>(block->size - needed);
            rest->used = 0;
            block->size = needed;
        }
        block->used = 1;
        return block + 1;
    }
    return nullptr;
}

void release(void* pointer) {
    if (pointer == nullptr) return;
    Block* block = static_cast<Block*>(pointer) - 1;
    block->used = 0;
    merge_following(block);
}

}  // namespace

namespace std {
const nothrow_t nothrow{};
}  // namespace std

// Without exceptions a failed plain new also gives null.
void* operator new(size_t bytes) {
    return allocate(bytes);
}
void* operator new[](size_t bytes) {
    return allocate(bytes);
}
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    return allocate(bytes);
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
    return allocate(bytes);
}
void operator delete(void* pointer) noexcept {
    release(pointer);
}
void operator delete[](void* pointer) noexcept {
    release(pointer);
}
void operator delete(void* pointer, size_t) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, size_t) noexcept {
    release(pointer);
}
