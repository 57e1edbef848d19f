// DebugString: the text slot that serialised Symbols carry; its own byte-string type over the global heap.
#include "foundation/DebugString.h"

#include "foundation/GlobalHeap.h"

#include <new>

void FreeHeapString(void* p) noexcept {
    if (p)
        GlobalHeap::Free(p);
}

namespace debug_string_detail {
void* AllocBuffer(std::size_t bytes) {
    if (bytes > 0xFFFFFFF0u)
        throw std::bad_alloc();
    void* const p = GlobalHeap::Alloc(static_cast<uint32_t>(bytes), 4);
    if (!p)
        throw std::bad_alloc();
    return p;
}
} // namespace debug_string_detail

void* DebugString::operator new(std::size_t bytes) {
    void* const p = bytes <= 0xFFFFFFF0u
                        ? GlobalHeap::Alloc(static_cast<uint32_t>(bytes), alignof(DebugString))
                        : nullptr;
    if (!p)
        throw std::bad_alloc();
    return p;
}

void DebugString::operator delete(void* p) noexcept {
    FreeHeapString(p);
}
