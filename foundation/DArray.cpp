// DArray<T>: a plain growable array {size, capacity, storage} of trivially copyable elements.
#include "foundation/DArray.h"

#include "foundation/GlobalHeap.h"

#include <algorithm>

namespace darray_detail {

void* AllocStorage(int64_t count, std::size_t elementBytes, std::size_t alignment) {
    const uint64_t bytes = static_cast<uint64_t>(count) * elementBytes;
    // The heap takes a 32-bit size, so a larger byte count gives null here instead of being cut
    // short by the cast below.
    if (count <= 0 || bytes > 0xFFFFFFFFu)
        return nullptr;
    return GlobalHeap::Alloc(static_cast<uint32_t>(bytes), static_cast<uint32_t>(alignment));
}

int32_t GrownCapacity(int32_t capacity) {
    constexpr int32_t kFirstCapacity = 8;
    if (capacity <= 0)
        return kFirstCapacity;
    if (capacity == INT32_MAX)
        return 0;
    // Doubling in 64 bits avoids signed overflow: 1500000000 becomes 3000000000, which the cap
    // brings down to 2147483647.
    return static_cast<int32_t>(std::min<int64_t>(int64_t(capacity) * 2, INT32_MAX));
}

void FreeStorage(void* p) noexcept {
    if (p)
        GlobalHeap::Free(p);
}

} // namespace darray_detail
