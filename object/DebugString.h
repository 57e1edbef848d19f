// DebugString: the text slot that serialised Symbols carry; its buffer lives on the global heap.
#pragma once
#include <cstddef>
#include <new>
#include <string>

class MetaClassDescription;
class MetaMemberDescription;

// Character storage of debug strings: straight from the global heap, like the engine's other
// standard-library buffers; a refused allocation is the standard out-of-memory exception.
template <class T>
struct GlobalHeapCharAllocator {
    using value_type = T;
    GlobalHeapCharAllocator() noexcept = default;
    template <class U>
    GlobalHeapCharAllocator(const GlobalHeapCharAllocator<U>&) noexcept {}
    T* allocate(std::size_t n);
    void deallocate(T* p, std::size_t) noexcept;
    template <class U>
    bool operator==(const GlobalHeapCharAllocator<U>&) const noexcept { return true; }
};

void* DebugStringAllocate(std::size_t bytes);
void DebugStringFree(void* p) noexcept;

template <class T>
T* GlobalHeapCharAllocator<T>::allocate(std::size_t n) {
    void* p = DebugStringAllocate(n * sizeof(T));
    if (!p)
        throw std::bad_alloc();
    return static_cast<T*>(p);
}

template <class T>
void GlobalHeapCharAllocator<T>::deallocate(T* p, std::size_t) noexcept {
    DebugStringFree(p);
}

// A plain byte string of its own type (not a String). Streams written by the engine always carry it
// empty; a reader skips whatever text a file holds there.
class DebugString : public std::basic_string<char, std::char_traits<char>, GlobalHeapCharAllocator<char>> {
public:
    using Base = std::basic_string<char, std::char_traits<char>, GlobalHeapCharAllocator<char>>;
    using Base::Base;
    DebugString() = default;
};

// The description: object functions on the global heap, operations 20 (serialise), 6 (from a String),
// 15 (text into the running checksum); 10 and 23 come with the intrinsic registrations.
MetaClassDescription* GetMetaClassDescription_DebugString();

// Operations 10 and 23 (copy of the text), registered with the other text operations.
int DebugStringFromString(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
int DebugStringToString(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* userData);
