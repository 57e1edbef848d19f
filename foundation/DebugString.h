// DebugString: the text slot that serialised Symbols carry; its own byte-string type over the global heap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// Releases a heap text buffer (of a DebugString) to the global heap; null does nothing.
void FreeHeapString(void* p) noexcept;

namespace debug_string_detail {
void* AllocBuffer(std::size_t bytes); // global heap; throws std::bad_alloc when it has nothing
} // namespace debug_string_detail

template <class T> struct HeapStringAllocator {
    using value_type = T;
    using is_always_equal = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;

    HeapStringAllocator() noexcept = default;
    template <class U> HeapStringAllocator(const HeapStringAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(debug_string_detail::AllocBuffer(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { FreeHeapString(p); }
    std::size_t max_size() const noexcept { return 0x7FFFFFF0u / sizeof(T); }

    template <class U> bool operator==(const HeapStringAllocator<U>&) const noexcept { return true; }
};

// A standard byte string, deliberately not a String: it never touches the String arena. The engine
// writes it empty and skips whatever text a file carries there. Objects made with new live on the
// global heap too.
class DebugString : public std::basic_string<char, std::char_traits<char>, HeapStringAllocator<char>> {
    using Base = std::basic_string<char, std::char_traits<char>, HeapStringAllocator<char>>;

public:
    using Base::Base;
    DebugString() noexcept = default;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* p) noexcept;
};
