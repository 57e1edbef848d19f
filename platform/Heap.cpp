// The private heap over malloc, realloc, free and malloc_usable_size.
#include "platform/Heap.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace platform {

Heap* Heap::Create() {
    void* memory = std::malloc(sizeof(Heap));
    if (!memory)
        return nullptr;
    return new (memory) Heap();
}

void* Heap::AllocNoLock(size_t bytes) {
    return std::malloc(bytes ? bytes : 1);
}

void* Heap::ReallocNoLock(void* p, size_t bytes) {
    // realloc to 0 would free the block; callers always want a live block back.
    return std::realloc(p, bytes ? bytes : 1);
}

void Heap::FreeNoLock(void* p) {
    std::free(p);
}

size_t Heap::SizeNoLock(const void* p) const {
    return p ? malloc_usable_size(const_cast<void*>(p)) : 0;
}

void Heap::PoisonNoLock(const void* p, size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    if (bytes)
        __asan_poison_memory_region(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

void Heap::UnpoisonNoLock(const void* p, size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    if (bytes)
        __asan_unpoison_memory_region(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

bool Heap::PoisoningActive() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

bool Heap::IsPoisoned(const void* p) {
#if defined(__SANITIZE_ADDRESS__)
    return __asan_address_is_poisoned(p) != 0;
#else
    (void)p;
    return false;
#endif
}

} // namespace platform
