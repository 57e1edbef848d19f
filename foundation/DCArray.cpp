// DCArray<T>: the engine's growable array over ContainerInterface, storage from the global heap.
#include "foundation/DCArray.h"

namespace dcarray_detail {

void* AllocStorage(int64_t count, std::size_t elementBytes, std::size_t alignment) {
    void* const p = darray_detail::AllocStorage(count, elementBytes, alignment);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace dcarray_detail
