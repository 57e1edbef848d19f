// SArray<T, N>: exactly N elements stored in place.
#pragma once

// Wraps a plain array for indexing, range-for and comparison; indices are unchecked, so callers
// keep them from 0 to N - 1.
template <class T, int N> class SArray {
public:
    static constexpr int GetSize() { return N; }
    T& operator[](int i) { return mData[i]; }
    const T& operator[](int i) const { return mData[i]; }
    T* begin() { return mData; }
    T* end() { return mData + N; }
    const T* begin() const { return mData; }
    const T* end() const { return mData + N; }
    friend bool operator==(const SArray& a, const SArray& b) {
        for (int i = 0; i < N; ++i)
            if (!(a.mData[i] == b.mData[i]))
                return false;
        return true;
    }

    // The braces value-initialise the elements: an SArray<int, 3> starts as 0, 0, 0.
    T mData[N]{};
};
