// StdAllocator<T>: the standard containers' allocator; single nodes come from the size-class pools.
#include "foundation/StdAllocator.h"

#include "foundation/GlobalHeap.h"
#include "foundation/SizeClassPool.h"

namespace std_allocator_detail {

SizeClassPool* FindPool(std::size_t bytes, std::size_t alignment) noexcept {
    if (bytes > 0x7FFFFFFF)
        return nullptr;
    SizeClassPool* const pool = SizeClassPool::FindForSize(static_cast<int>(bytes));
    // Chunk storage is 32-byte aligned, so block i sits at i * element size from an aligned base.
    if (!pool || alignment > 32 || pool->GetElementSize() % static_cast<int>(alignment) != 0)
        return nullptr;
    return pool;
}

// A node too large for every pool (no pool) comes from the global heap.
void* PoolAlloc(SizeClassPool* pool, std::size_t bytes) {
    void* const p = pool ? pool->Alloc(static_cast<int>(bytes), nullptr)
                         : GlobalHeap::Alloc(static_cast<uint32_t>(bytes), 32);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void PoolFree(SizeClassPool* pool, void* p) noexcept {
    if (pool)
        pool->Free(p);
    else
        GlobalHeap::Free(p);
}

void* HeapAlloc(std::size_t count, std::size_t elementBytes, std::size_t alignment) {
    if (elementBytes != 0 && count > 0xFFFFFFFFu / elementBytes)
        throw std::bad_alloc();
    void* const p = GlobalHeap::Alloc(static_cast<uint32_t>(count * elementBytes),
                                      static_cast<uint32_t>(alignment < 4 ? 4 : alignment));
    if (!p)
        throw std::bad_alloc();
    return p;
}

void HeapFree(void* p) noexcept {
    if (p)
        GlobalHeap::Free(p);
}

} // namespace std_allocator_detail
