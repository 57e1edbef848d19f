// DArray<T>: a plain growable array {size, capacity, storage} of trivially copyable elements.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace darray_detail {
void* AllocStorage(int64_t count, std::size_t elementBytes, std::size_t alignment); // null on failure
void FreeStorage(void* p) noexcept;
// The capacity a full array grows to: twice its capacity (8 from 0), capped at the largest count the
// 32-bit size holds (a doubling past it would wrap to a negative capacity); 0 when the array is already
// at the cap and cannot grow.
int32_t GrownCapacity(int32_t capacity);
} // namespace darray_detail

// Appending to a full array grows its capacity by its current value (from 0 to 8).
template <class T> class DArray {
    static_assert(std::is_trivially_copyable_v<T>, "DArray holds plain elements");

public:
    DArray() = default;
    DArray(const DArray& other) { *this = other; }
    DArray(DArray&& other) noexcept
        : mSize(std::exchange(other.mSize, 0)), mCapacity(std::exchange(other.mCapacity, 0)),
          mpStorage(std::exchange(other.mpStorage, nullptr)) {}
    ~DArray() { darray_detail::FreeStorage(mpStorage); }

    // The size becomes the source's and the capacity the larger of the two; the storage is
    // replaced only when it is smaller than the source's capacity. False (nothing changed) when the
    // heap has no block.
    DArray& operator=(const DArray& other) {
        Assign(other);
        return *this;
    }
    DArray& operator=(DArray&& other) noexcept {
        std::swap(mSize, other.mSize);
        std::swap(mCapacity, other.mCapacity);
        std::swap(mpStorage, other.mpStorage);
        return *this;
    }
    bool Assign(const DArray& other) {
        if (this == &other)
            return true;
        if (mCapacity < other.mCapacity) {
            T* const block =
                static_cast<T*>(darray_detail::AllocStorage(other.mCapacity, sizeof(T), Align()));
            if (!block)
                return false;
            darray_detail::FreeStorage(mpStorage);
            mpStorage = block;
            mCapacity = other.mCapacity;
        }
        if (other.mSize > 0)
            std::memcpy(static_cast<void*>(mpStorage), other.mpStorage, sizeof(T) * other.mSize);
        mSize = other.mSize;
        return true;
    }

    int GetSize() const { return mSize; }
    int GetCapacity() const { return mCapacity; }
    T& operator[](int i) { return mpStorage[i]; }
    const T& operator[](int i) const { return mpStorage[i]; }
    T* begin() { return mpStorage; }
    T* end() { return mpStorage + mSize; }
    const T* begin() const { return mpStorage; }
    const T* end() const { return mpStorage + mSize; }

    // False (nothing changed) when the heap has no room for the growth or the count is at its cap.
    bool PushBack(const T& value) {
        if (mSize == mCapacity) {
            const T copy = value; // value may be one of the elements, in the storage that growth frees
            const int32_t grown = darray_detail::GrownCapacity(mCapacity);
            if (grown == 0 || !SetCapacity(grown))
                return false;
            mpStorage[mSize++] = copy;
            return true;
        }
        mpStorage[mSize++] = value;
        return true;
    }
    bool Reserve(int capacity) { return capacity <= mCapacity || SetCapacity(capacity); }
    void Clear() { mSize = 0; }
    // Drops the last element (nothing when empty); the storage stays.
    void PopBack() {
        if (mSize > 0)
            --mSize;
    }

private:
    // Type descriptions list mSize and mCapacity as members at their places.
    template <class> friend struct MetaTypeTable;

    static constexpr std::size_t Align() { return alignof(T) < 4 ? 4 : alignof(T); }

    bool SetCapacity(int capacity) {
        T* const block = static_cast<T*>(darray_detail::AllocStorage(capacity, sizeof(T), Align()));
        if (!block)
            return false;
        if (mSize > 0)
            std::memcpy(static_cast<void*>(block), mpStorage, sizeof(T) * mSize);
        darray_detail::FreeStorage(mpStorage);
        mpStorage = block;
        mCapacity = capacity;
        return true;
    }

    int32_t mSize = 0;
    int32_t mCapacity = 0;
    T* mpStorage = nullptr;
};
