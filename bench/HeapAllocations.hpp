#pragma once
// Counts the heap allocations of a bench: replaces the global operator new and delete. Include it
// in the bench's one source file only (the replacements must be defined once in a program).

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<std::size_t> heapAllocations{0};

/// Allocations made so far by the whole program.
[[nodiscard]] inline std::size_t HeapAllocations() { return heapAllocations.load(std::memory_order_relaxed); }

}  // namespace bench

// GCC takes the replaced operator new for the built-in one and warns that free() does not match it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    bench::heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// The no-throw forms too (std::stable_sort takes its buffer with them): left to the library, their
// memory would come back through the free() below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    bench::heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop
