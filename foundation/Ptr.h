// Ptr<T>: a pointer whose copies and releases go through the pointee's reference-count hook.
#pragma once
#include <cstddef>
#include <cstdint>

// How a pointee type chooses its counting:
// - uncounted (the default): declare nothing; Ptr<T> is then a plain pointer. Such a T must be a
//   complete type wherever a Ptr<T> is copied or released, so that a hook declared through a base
//   class is never missed.
// - counted: declare a `void PtrModifyRefCount(T*, int delta)` overload findable by argument-
//   dependent lookup (a free function next to the type, or a hidden friend of a base), or derive
//   from one of the two bases below.
//
// PtrCountedOwning: the hook adds delta and deletes the object through its virtual destructor when a
// release brings the count to exactly 0. A new object starts at 0, so the last Ptr to let go deletes it.
class PtrCountedOwning {
public:
    virtual ~PtrCountedOwning() = default;
    int32_t GetRefCount() const { return mRefCount; }

    friend void PtrModifyRefCount(PtrCountedOwning* object, int delta) {
        if (!object)
            return;
        object->mRefCount += delta;
        // Only a release deletes: taking a reference never ends a life (which also lets the compiler
        // see that a freshly counted pointer is still alive after the count).
        if (delta < 0 && object->mRefCount == 0)
            delete object;
    }

protected:
    PtrCountedOwning() = default;
    // A copy is a new object: it starts uncounted.
    PtrCountedOwning(const PtrCountedOwning&) : mRefCount(0) {}
    PtrCountedOwning& operator=(const PtrCountedOwning&) { return *this; }

private:
    int32_t mRefCount = 0;
};

// PtrCountedNotOwning: the count rises and falls with the Ptrs but reaching 0 deletes nothing;
// the owner decides the lifetime (controllers and script objects work this way).
class PtrCountedNotOwning {
public:
    int32_t GetRefCount() const { return mRefCount; }

    friend void PtrModifyRefCount(PtrCountedNotOwning* object, int delta) {
        if (object)
            object->mRefCount += delta;
    }

protected:
    PtrCountedNotOwning() = default;
    ~PtrCountedNotOwning() = default;
    PtrCountedNotOwning(const PtrCountedNotOwning&) : mRefCount(0) {}
    PtrCountedNotOwning& operator=(const PtrCountedNotOwning&) { return *this; }

private:
    int32_t mRefCount = 0;
};

namespace ptr_detail {
template <class T> inline void ModifyRefCount(T* object, int delta) {
    if constexpr (requires { PtrModifyRefCount(object, delta); }) {
        PtrModifyRefCount(object, delta);
    } else {
        static_assert(sizeof(T) > 0, "Ptr<T> of an incomplete type needs a declared PtrModifyRefCount hook");
        (void)object;
        (void)delta;
    }
}
} // namespace ptr_detail

template <class T> class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(T* object) { Assign(object); }
    Ptr(const Ptr& other) { Assign(other.mpObject); }
    template <class U> Ptr(const Ptr<U>& other) { Assign(other.get()); }
    ~Ptr() { Clear(); }

    Ptr& operator=(const Ptr& other) {
        Assign(other.mpObject);
        return *this;
    }
    Ptr& operator=(T* object) {
        Assign(object);
        return *this;
    }
    Ptr& operator=(std::nullptr_t) {
        Clear();
        return *this;
    }

    // Add before release: assigning a pointer to itself keeps the object alive.
    void Assign(T* object) {
        if (object)
            ptr_detail::ModifyRefCount(object, 1);
        T* const old = mpObject;
        mpObject = object;
        if (old)
            ptr_detail::ModifyRefCount(old, -1);
    }

    // The pointer is already empty when the hook runs, so a deleting hook that reaches code
    // reading this Ptr sees it null.
    void Clear() {
        T* const old = mpObject;
        mpObject = nullptr;
        if (old)
            ptr_detail::ModifyRefCount(old, -1);
    }

    T* get() const { return mpObject; }
    T* operator->() const { return mpObject; }
    T& operator*() const { return *mpObject; }
    explicit operator bool() const { return mpObject != nullptr; }

    friend bool operator==(const Ptr& a, const Ptr& b) { return a.mpObject == b.mpObject; }
    friend bool operator==(const Ptr& a, const T* b) { return a.mpObject == b; }
    friend bool operator==(const Ptr& a, std::nullptr_t) { return a.mpObject == nullptr; }
    // Keys of sets and maps order by the pointer value.
    friend bool operator<(const Ptr& a, const Ptr& b) {
        return reinterpret_cast<uintptr_t>(a.mpObject) < reinterpret_cast<uintptr_t>(b.mpObject);
    }

private:
    T* mpObject = nullptr;
};
