// Weak pointers: a pooled slot shared by every weak pointer to one object, cleared when it dies.
#pragma once
#include <cstdint>

#include "foundation/PoolElementSizes.h"

class WeakPointerID;

// One per referenced object, from the "WeakPointerSlot" pool.
struct WeakPointerSlot {
    WeakPointerID* mpObject; // null once the object is destroyed
    int32_t mCount;          // weak pointers holding the slot

    static WeakPointerSlot* Create(WeakPointerID* object); // null when the pool gives nothing
    static void Destroy(WeakPointerSlot* slot);
};
static_assert(sizeof(WeakPointerSlot) == kWeakPointerSlotPoolElementBytes,
              "the \"WeakPointerSlot\" pool's element is exactly one slot");

// Base of the objects that weak pointers may refer to.
class WeakPointerID {
public:
    WeakPointerID() = default;
    // A copy is another object: it has no weak pointers yet.
    WeakPointerID(const WeakPointerID&) : mpWeakPointerSlot(nullptr) {}
    WeakPointerID& operator=(const WeakPointerID&) { return *this; }
    virtual ~WeakPointerID();

    WeakPointerSlot* GetWeakPointerSlot() const { return mpWeakPointerSlot; }

private:
    friend class WeakPointer;
    WeakPointerSlot* mpWeakPointerSlot = nullptr;
};

// The untyped part shared by every WeakPtr<T>.
class WeakPointer {
public:
    WeakPointer() = default;
    WeakPointer(const WeakPointer& other) { Assign(other.GetObject()); }
    WeakPointer& operator=(const WeakPointer& other) {
        Assign(other.GetObject());
        return *this;
    }
    ~WeakPointer() { Assign(nullptr); }

    // Points at object (null allowed); lets go of the previous slot, freeing it when this was its
    // last holder and its object is gone.
    void Assign(WeakPointerID* object);
    WeakPointerID* GetObject() const { return mpSlot ? mpSlot->mpObject : nullptr; }
    WeakPointerSlot* GetSlot() const { return mpSlot; }

private:
    WeakPointerSlot* mpSlot = nullptr;
};

template <class T> class WeakPtr {
public:
    WeakPtr() = default;
    WeakPtr(T* object) { mWeak.Assign(object); }
    WeakPtr& operator=(T* object) {
        mWeak.Assign(object);
        return *this;
    }
    // T derives from WeakPointerID, so the stored object is one of ours.
    T* get() const { return static_cast<T*>(mWeak.GetObject()); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void Clear() { mWeak.Assign(nullptr); }
    WeakPointerSlot* GetSlot() const { return mWeak.GetSlot(); }

private:
    WeakPointer mWeak;
};
