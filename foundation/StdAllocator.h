// StdAllocator<T>: the standard containers' allocator; single nodes come from the size-class pools.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

class SizeClassPool;

namespace std_allocator_detail {
// The general pool serving a node size; null above the largest, or when the pool's blocks would not
// keep the node's alignment (such nodes use the global heap).
SizeClassPool* FindPool(std::size_t bytes, std::size_t alignment) noexcept;
void* PoolAlloc(SizeClassPool* pool, std::size_t bytes); // throws std::bad_alloc on exhaustion
void PoolFree(SizeClassPool* pool, void* p) noexcept;
void* HeapAlloc(std::size_t count, std::size_t elementBytes, std::size_t alignment); // throws
void HeapFree(void* p) noexcept;

// Looked up once per node size. Threads racing through the first use each store the same pool.
template <std::size_t Bytes, std::size_t Alignment> SizeClassPool* PoolForSize() noexcept {
    static SizeClassPool* const pool = FindPool(Bytes, Alignment);
    return pool;
}
} // namespace std_allocator_detail

template <class T> class StdAllocator {
public:
    using value_type = T;
    using is_always_equal = std::true_type;

    StdAllocator() noexcept = default;
    template <class U> StdAllocator(const StdAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n == 0)
            return nullptr;
        if (n == 1)
            return static_cast<T*>(std_allocator_detail::PoolAlloc(
                std_allocator_detail::PoolForSize<sizeof(T), alignof(T)>(), sizeof(T)));
        return static_cast<T*>(std_allocator_detail::HeapAlloc(n, sizeof(T), alignof(T)));
    }

    void deallocate(T* p, std::size_t n) noexcept {
        if (!p)
            return;
        if (n == 1)
            std_allocator_detail::PoolFree(std_allocator_detail::PoolForSize<sizeof(T), alignof(T)>(), p);
        else
            std_allocator_detail::HeapFree(p);
    }

    // Block sizes are 32-bit quantities in the engine's heap.
    std::size_t max_size() const noexcept { return 0xFFFFFFFFu / sizeof(T); }

    template <class U> bool operator==(const StdAllocator<U>&) const noexcept { return true; }
};
