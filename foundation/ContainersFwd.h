// Forward declarations of the engine containers, with their default orderings, for light headers.
#pragma once
#include <cstdint>

// The default ordering of set elements and map keys: the type's less-than; pointers order by
// their unsigned value.
template <class T> struct ContainerLess {
    bool operator()(const T& a, const T& b) const { return a < b; }
};
template <class T> struct ContainerLess<T*> {
    bool operator()(const T* a, const T* b) const {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    }
};

class ContainerInterface;
template <class T> class DCArray;
template <class T> class DArray;
template <class T, int N> class SArray;
template <class T> class List;
template <class T> class Deque;
template <class T, class Less = ContainerLess<T>> class Set;
template <class K, class V, class Less = ContainerLess<K>> class Map;
template <class T> class Ptr;
