// Cache prefetch hints: ask for memory that a later step reads or writes, so that its fetch overlaps the
// work before that step. A hint never faults and never changes a result: an address that is not mapped
// (a record freed meanwhile, say) is simply not fetched.
#pragma once
#include <cstddef>
#include <cstdint>

// The line size the hints step by.
inline constexpr std::size_t kPrefetchLineBytes = 64;

namespace prefetch_detail {
// On x86-64 the hints are written as instructions the compiler must keep: it takes a loop of nothing but
// __builtin_prefetch for one without effects and deletes it.
template <bool kForWrite> inline void Line(const void* p) {
#if defined(__x86_64__)
    // The operand is the address itself: nothing is dereferenced, a null pointer included.
    if constexpr (kForWrite)
        asm volatile("prefetchw %a0" : : "p"(p));
    else
        asm volatile("prefetcht0 %a0" : : "p"(p));
#else
    __builtin_prefetch(p, kForWrite ? 1 : 0, 3);
#endif
}
template <bool kForWrite> inline void Bytes(const void* p, std::size_t bytes) {
    if (bytes == 0)
        return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kPrefetchLineBytes - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(p) + bytes - 1;
    for (uintptr_t line = first; line <= last; line += kPrefetchLineBytes)
        Line<kForWrite>(reinterpret_cast<const void*>(line));
}
} // namespace prefetch_detail

// The line holding `p`, for reading.
inline void PrefetchForRead(const void* p) {
    prefetch_detail::Line<false>(p);
}
// The line holding `p`, for writing (it is fetched for ownership).
inline void PrefetchForWrite(const void* p) {
    prefetch_detail::Line<true>(p);
}
// Every line of the `bytes` from `p` (none for 0 bytes), for reading or for writing.
inline void PrefetchBytesForRead(const void* p, std::size_t bytes) {
    prefetch_detail::Bytes<false>(p, bytes);
}
inline void PrefetchBytesForWrite(const void* p, std::size_t bytes) {
    prefetch_detail::Bytes<true>(p, bytes);
}
