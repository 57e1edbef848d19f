// DCArray<T>: the engine's growable array over ContainerInterface, storage from the global heap.
#include "foundation/DCArray.h"

#include "foundation/GlobalHeap.h"

namespace dcarray_detail {

void* AllocStorage(int64_t count, std::size_t elementBytes, std::size_t alignment) {
    const uint64_t bytes = static_cast<uint64_t>(count) * elementBytes;
    if (count <= 0 || bytes > 0xFFFFFFFFu)
        throw std::bad_alloc();
    void* const p = GlobalHeap::Alloc(static_cast<uint32_t>(bytes), static_cast<uint32_t>(alignment));
    if (!p)
        throw std::bad_alloc();
    return p;
}

void FreeStorage(void* p) noexcept {
    if (p)
        GlobalHeap::Free(p);
}

} // namespace dcarray_detail
