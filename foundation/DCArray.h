// DCArray<T>: the engine's growable array over ContainerInterface, storage from the global heap.
#pragma once
#include "foundation/ContainerInterface.h"
#include "foundation/DArray.h"
#include "foundation/String.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace dcarray_detail {
// As the plain array's storage, but throws std::bad_alloc instead of answering null.
void* AllocStorage(int64_t count, std::size_t elementBytes, std::size_t alignment);
// The capacity a full array grows to: capacity + max(4, capacity), capped at the largest count the
// 32-bit size holds (a doubling past it would wrap to a negative capacity); an array already at the cap
// cannot grow (std::bad_alloc).
int32_t GrownCapacity(int32_t capacity);
} // namespace dcarray_detail

// Elements [0, mSize) are constructed, slots [mSize, mCapacity) are raw. Appending to a full
// array grows the capacity by max(4, capacity): 0, 4, 8, 16 ...
template <class T> class DCArray : public ContainerInterface {
public:
    DCArray() = default;
    DCArray(const DCArray& other) : ContainerInterface(other) {
        Reallocate(other.mCapacity, other.mpStorage, other.mSize);
    }
    DCArray(DCArray&& other) noexcept
        : mSize(std::exchange(other.mSize, 0)), mCapacity(std::exchange(other.mCapacity, 0)),
          mpStorage(std::exchange(other.mpStorage, nullptr)) {}
    DCArray& operator=(const DCArray& other) {
        if (this != &other) {
            DCArray copy(other);
            Swap(copy);
        }
        return *this;
    }
    DCArray& operator=(DCArray&& other) noexcept {
        Swap(other);
        return *this;
    }
    ~DCArray() override {
        DestroyRange(0, mSize);
        darray_detail::FreeStorage(mpStorage);
    }

    void Swap(DCArray& other) noexcept {
        std::swap(mSize, other.mSize);
        std::swap(mCapacity, other.mCapacity);
        std::swap(mpStorage, other.mpStorage);
    }

    int GetSize() const { return mSize; }
    int GetCapacity() const { return mCapacity; }
    bool IsEmpty() const { return mSize == 0; }
    T* GetData() { return mpStorage; }
    const T* GetData() const { return mpStorage; }
    T& operator[](int i) { return mpStorage[i]; }
    const T& operator[](int i) const { return mpStorage[i]; }
    T* begin() { return mpStorage; }
    T* end() { return mpStorage + mSize; }
    const T* begin() const { return mpStorage; }
    const T* end() const { return mpStorage + mSize; }

    T& PushBack(const T& value) {
        if (mSize == mCapacity) {
            const T copy(value); // value may live in the storage that growth frees
            Grow();
            return Append(copy);
        }
        return Append(value);
    }
    // Appends a default element (as readers do before reading into it).
    T& PushBackDefault() {
        if (mSize == mCapacity)
            Grow();
        return Append();
    }
    void PopBack() {
        if (mSize > 0) {
            --mSize;
            DestroyRange(mSize, mSize + 1);
        }
    }
    // Grows the capacity to at least `capacity` in one reallocation.
    void Reserve(int capacity) {
        if (capacity > mCapacity)
            Reallocate(capacity, mpStorage, mSize);
    }
    // Destroys every element; the storage stays for reuse.
    void Clear() {
        DestroyRange(0, mSize);
        mSize = 0;
    }
    int Find(const T& value) const {
        for (int i = 0; i < mSize; ++i)
            if (mpStorage[i] == value)
                return i;
        return -1;
    }

    // ContainerInterface
    MetaClassDescription* GetElementType() const override { return MetaTypeSeam<T>::Get(); }
    int GetNumElements() const override { return mSize; }
    String GetElementName(int index) const override { return IndexName(index); }
    using ContainerInterface::GetElement;
    void* GetElement(int index) override { return InRange(index) ? mpStorage + index : nullptr; }

    // Grows the capacity by delta, then makes delta the size: new elements are default-constructed,
    // elements beyond it destroyed. A negative delta shrinks the capacity (never below 0); a capacity past
    // the 32-bit count is refused (std::bad_alloc) with nothing changed.
    void Resize(int delta) override {
        if (delta != 0) {
            const int64_t wanted = static_cast<int64_t>(mCapacity) + delta;
            if (wanted > INT32_MAX)
                throw std::bad_alloc();
            Reallocate(wanted < 0 ? 0 : static_cast<int>(wanted), mpStorage, mSize);
        }
        const int target = delta < 0 ? 0 : (delta > mCapacity ? mCapacity : delta);
        if (target < mSize) {
            DestroyRange(target, mSize);
            mSize = target;
        }
        while (mSize < target) {
            new (mpStorage + mSize) T();
            ++mSize;
        }
    }
    void ClearElements() override { Clear(); }

    // Moves the later elements down; an index at or past the last removes the last.
    void RemoveElement(int index) override {
        if (mSize == 0 || index < 0)
            return;
        for (int j = index; j < mSize - 1; ++j)
            mpStorage[j] = std::move(mpStorage[j + 1]);
        PopBack();
    }

    // Inserts at index (clamped into [0, size]); the new element takes *value, or a default. The element
    // is made before the array changes, so a copy that fails leaves the array as it was (and a value
    // inside this array is copied before growth and the shift move it); the later elements then move up.
    void AddElement(int index, const void*, const void* value, MetaClassDescription*) override {
        T made = value ? T(*static_cast<const T*>(value)) : T();
        const int oldSize = mSize;
        if (index < 0)
            index = 0;
        if (index > oldSize)
            index = oldSize;
        PushBackDefault();
        for (int j = oldSize; j > index; --j)
            mpStorage[j] = std::move(mpStorage[j - 1]);
        mpStorage[index] = std::move(made);
    }

    void SetElement(int index, const void*, const void* value, MetaClassDescription*) override {
        if (!InRange(index))
            return;
        if (value)
            mpStorage[index] = *static_cast<const T*>(value);
        else
            mpStorage[index] = T();
    }

private:
    // Type descriptions list mSize and mCapacity as members at their places.
    template <class> friend struct MetaTypeTable;

    bool InRange(int index) const { return index >= 0 && index < mSize; }
    // Makes the element in the room past the last one, then counts it: an element whose making fails is
    // not counted, so the array never ends one that was never made.
    template <class... Args> T& Append(const Args&... args) {
        T* const made = new (mpStorage + mSize) T(args...);
        ++mSize;
        return *made;
    }

    void Grow() { Reallocate(dcarray_detail::GrownCapacity(mCapacity), mpStorage, mSize); }

    void DestroyRange(int from, int to) {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (int i = from; i < to; ++i)
                mpStorage[i].~T();
    }

    // New storage for `capacity` slots holding the first min(count, capacity) elements of source;
    // the old elements are destroyed and the old storage freed. On an exception nothing changes.
    void Reallocate(int capacity, T* source, int count) {
        T* const block = capacity > 0 ? static_cast<T*>(dcarray_detail::AllocStorage(
                                            capacity, sizeof(T), alignof(T) < 4 ? 4 : alignof(T)))
                                      : nullptr;
        const int keep = count < capacity ? count : capacity;
        int built = 0;
        try {
            for (; built < keep; ++built) {
                if (source == mpStorage)
                    new (block + built) T(std::move_if_noexcept(source[built]));
                else
                    new (block + built) T(source[built]);
            }
        } catch (...) {
            for (int i = 0; i < built; ++i)
                block[i].~T();
            darray_detail::FreeStorage(block);
            throw;
        }
        if (source == mpStorage) {
            DestroyRange(0, mSize);
            darray_detail::FreeStorage(mpStorage);
        }
        mpStorage = block;
        mSize = keep;
        mCapacity = capacity;
    }

    int32_t mSize = 0;
    int32_t mCapacity = 0;
    T* mpStorage = nullptr;
};
