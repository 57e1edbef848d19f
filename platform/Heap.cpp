// The private heap over malloc, realloc, free and malloc_usable_size.
#include "platform/Heap.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

#if defined(CV_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace platform {

Heap* Heap::Create() {
    void* memory = std::malloc(sizeof(Heap));
    if (!memory)
        return nullptr;
    return new (memory) Heap();
}

void* Heap::Alloc(size_t bytes) {
    return std::malloc(bytes ? bytes : 1);
}

void* Heap::Realloc(void* p, size_t bytes) {
    // realloc to 0 would free the block; callers always want a live block back.
    return std::realloc(p, bytes ? bytes : 1);
}

void Heap::Free(void* p) {
    std::free(p);
}

size_t Heap::UsableSize(const void* p) const {
    return p ? malloc_usable_size(const_cast<void*>(p)) : 0;
}

#if defined(CV_ADDRESS_SANITIZER)
void Heap::Poison(const void* p, size_t bytes) {
    if (bytes)
        __asan_poison_memory_region(p, bytes);
}

void Heap::Unpoison(const void* p, size_t bytes) {
    if (bytes)
        __asan_unpoison_memory_region(p, bytes);
}

bool Heap::IsPoisoned(const void* p) {
    return __asan_address_is_poisoned(p) != 0;
}
#else
bool Heap::IsPoisoned(const void*) {
    return false;
}
#endif

} // namespace platform
