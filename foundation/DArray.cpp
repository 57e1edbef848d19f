// DArray<T>: a plain growable array {size, capacity, storage} of trivially copyable elements.
#include "foundation/DArray.h"

#include "foundation/GlobalHeap.h"

namespace darray_detail {

void* AllocStorage(int64_t count, std::size_t elementBytes, std::size_t alignment) {
    const uint64_t bytes = static_cast<uint64_t>(count) * elementBytes;
    if (count <= 0 || bytes > 0xFFFFFFFFu)
        return nullptr;
    return GlobalHeap::Alloc(static_cast<uint32_t>(bytes), static_cast<uint32_t>(alignment));
}

void FreeStorage(void* p) noexcept {
    if (p)
        GlobalHeap::Free(p);
}

} // namespace darray_detail
