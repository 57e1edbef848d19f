// Weak pointers: a pooled slot shared by every weak pointer to one object, cleared when it dies.
#include "foundation/WeakPointer.h"

#include "foundation/SizeClassPool.h"

#include <new>

namespace {
// The slot's size is the pool's element size (asserted with the class).
SizeClassPool* SlotPool() {
    static SizeClassPool* const pool = SizeClassPool::FindByName("WeakPointerSlot");
    return pool;
}
} // namespace

WeakPointerSlot* WeakPointerSlot::Create(WeakPointerID* object) {
    SizeClassPool* const pool = SlotPool();
    if (!pool)
        return nullptr;
    void* const mem = pool->Alloc(static_cast<int>(sizeof(WeakPointerSlot)), "WeakPointerSlot");
    if (!mem)
        return nullptr;
    return new (mem) WeakPointerSlot{object, 1};
}

void WeakPointerSlot::Destroy(WeakPointerSlot* slot) {
    if (slot)
        SlotPool()->Free(slot);
}

WeakPointerID::~WeakPointerID() {
    WeakPointerSlot* const slot = mpWeakPointerSlot;
    if (!slot)
        return;
    mpWeakPointerSlot = nullptr;
    if (slot->mCount > 0)
        slot->mpObject = nullptr;
    else
        WeakPointerSlot::Destroy(slot);
}

void WeakPointer::Assign(WeakPointerID* object) {
    WeakPointerSlot* slot = nullptr;
    if (object) {
        if (object->mpWeakPointerSlot) {
            slot = object->mpWeakPointerSlot;
            ++slot->mCount;
        } else {
            slot = WeakPointerSlot::Create(object);
            object->mpWeakPointerSlot = slot;
        }
    }
    WeakPointerSlot* const old = mpSlot;
    mpSlot = slot;
    if (old) {
        --old->mCount;
        // A slot whose object lives stays with the object for later weak pointers.
        if (old->mCount == 0 && !old->mpObject)
            WeakPointerSlot::Destroy(old);
    }
}
