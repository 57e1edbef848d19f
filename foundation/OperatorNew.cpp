// The engine's global allocation and release operators, every form, over the global heap.
#include "foundation/GlobalHeap.h"

#include <cstddef>
#include <cstdint>
#include <new>

// The throwing forms must throw std::bad_alloc rather than return null: C++ code after a plain `new`
// may assume a live object. The nothrow forms pass the null on.

// The global heap refers to this, so whenever the heap is linked in, these operators are too, ahead of
// any run-time library (a sanitizer's, say) that also defines them.
extern const int gEngineOperatorNewAnchor;
const int gEngineOperatorNewAnchor = 1;

namespace {

void* TryTake(std::size_t bytes, std::size_t alignment) {
    if (alignment < GlobalHeap::kDefaultAlignment)
        alignment = GlobalHeap::kDefaultAlignment;
    if (bytes > 0xFFFFFFFFu || alignment > 0x80000000u)
        return nullptr;
    return GlobalHeap::Alloc(static_cast<uint32_t>(bytes), static_cast<uint32_t>(alignment));
}

void* Take(std::size_t bytes, std::size_t alignment) {
    for (;;) {
        if (void* p = TryTake(bytes, alignment))
            return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* TakeNoThrow(std::size_t bytes, std::size_t alignment) noexcept {
    try {
        return Take(bytes, alignment);
    } catch (...) {
        return nullptr;
    }
}

std::size_t AlignOf(std::align_val_t a) {
    return static_cast<std::size_t>(a);
}

} // namespace

void* operator new(std::size_t n) {
    return Take(n, 0);
}
void* operator new[](std::size_t n) {
    return Take(n, 0);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return TakeNoThrow(n, 0);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return TakeNoThrow(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return Take(n, AlignOf(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return Take(n, AlignOf(a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return TakeNoThrow(n, AlignOf(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return TakeNoThrow(n, AlignOf(a));
}

void operator delete(void* p) noexcept {
    EngineOperatorDelete(p);
}
void operator delete[](void* p) noexcept {
    EngineOperatorDelete(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    EngineOperatorDelete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    EngineOperatorDelete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    EngineOperatorDelete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    EngineOperatorDelete(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    EngineOperatorDelete(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    EngineOperatorDelete(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    EngineOperatorDelete(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    EngineOperatorDelete(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    EngineOperatorDelete(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    EngineOperatorDelete(p);
}
