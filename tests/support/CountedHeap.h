#pragma once

// The program's heap counted: the replaced operator new and delete below keep the live heap bytes of
// the whole program (malloc's usable size of each block) and the most of them since the last
// heapPeakOf began. Replacements are the program's own, so one file of a program includes this.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace heap {
inline std::atomic<std::size_t> live{0};
inline std::atomic<std::size_t> peak{0};

inline void* take(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) {
        throw std::bad_alloc();
    }
    const std::size_t now = live.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) + malloc_usable_size(block);
    std::size_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return block;
}

inline void give(void* block) {
    if (block) {
        live.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
        std::free(block);
    }
}

// The most live heap bytes a call adds on top of those live when it starts (what it frees of its
// caller's included), its own result kept; the caller's arguments are not counted.
template <typename Call>
std::size_t heapPeakOf(Call&& call) {
    const std::size_t before = live.load();
    peak.store(before);
    call();
    return peak.load() - before;
}
} // namespace heap

void* operator new(std::size_t size) { return heap::take(size); }
void* operator new[](std::size_t size) { return heap::take(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return heap::take(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { heap::give(block); }
void operator delete[](void* block) noexcept { heap::give(block); }
void operator delete(void* block, std::size_t) noexcept { heap::give(block); }
void operator delete[](void* block, std::size_t) noexcept { heap::give(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { heap::give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { heap::give(block); }
