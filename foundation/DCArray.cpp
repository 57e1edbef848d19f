// DCArray<T>: the engine's growable array over ContainerInterface, storage from the global heap.
#include "foundation/DCArray.h"

#include <algorithm>

namespace dcarray_detail {

void* AllocStorage(int64_t count, std::size_t elementBytes, std::size_t alignment) {
    void* const p = darray_detail::AllocStorage(count, elementBytes, alignment);
    if (!p)
        throw std::bad_alloc();
    return p;
}

int32_t GrownCapacity(int32_t capacity) {
    constexpr int32_t kMinGrowth = 4;
    if (capacity >= INT32_MAX)
        throw std::bad_alloc();
    const int64_t grown = static_cast<int64_t>(capacity) + std::max(kMinGrowth, capacity);
    return static_cast<int32_t>(std::min<int64_t>(grown, INT32_MAX));
}

} // namespace dcarray_detail
