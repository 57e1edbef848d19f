// Cache prefetch hints: ask for memory that a later step reads or writes, so that its fetch overlaps the
// work before that step. A hint never faults and never changes a result: an address that is not mapped
// (a record freed meanwhile, say) is simply not fetched.
#pragma once
#include <cstddef>
#include <cstdint>

// The line size the hints step by.
inline constexpr std::size_t kPrefetchLineBytes = 64;

// The lines that the `bytes` (at least one) from `p` lie on: the first line's address and their count.
struct PrefetchLineSpan {
    uintptr_t mFirst;
    std::size_t mLines;
};
inline PrefetchLineSpan LineSpanOf(const void* p, std::size_t bytes) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kPrefetchLineBytes - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(p) + bytes - 1;
    return {first, (last - first) / kPrefetchLineBytes + 1};
}

// The line holding `p`, for reading. On x86-64 the hint is written as an instruction the compiler must
// keep, so that a loop of single hints (one a record, say) is not deleted as doing nothing; its operand is
// the address itself, so nothing is dereferenced, a null pointer included. Clang (the fuzz programs'
// compiler) has no address modifier for an operand of inline assembly: it takes the builtin.
inline void PrefetchForRead(const void* p) {
#if defined(__x86_64__) && !defined(__clang__)
    asm volatile("prefetcht0 %a0" : : "p"(p));
#else
    __builtin_prefetch(p, 0, 3);
#endif
}
// The line holding `p`, for writing (it is fetched for ownership).
inline void PrefetchForWrite(const void* p) {
#if defined(__x86_64__) && !defined(__clang__)
    asm volatile("prefetchw %a0" : : "p"(p));
#else
    __builtin_prefetch(p, 1, 3);
#endif
}

namespace prefetch_detail {
// Every line of the `bytes` from `p`; kWrite 1 fetches them for writing. Four lines a step, then one at
// a time: the loop's own steps cost more than its prefetches otherwise. The compiler takes a prefetch for
// an instruction without effects and deletes a loop that does nothing else: an empty step it must keep,
// naming the line, keeps the loops and their prefetches.
template <int kWrite> inline void PrefetchLines(const void* p, std::size_t bytes) {
    if (bytes == 0)
        return;
    const PrefetchLineSpan span = LineSpanOf(p, bytes);
    std::size_t lines = span.mLines;
    const char* line = reinterpret_cast<const char*>(span.mFirst);
    for (; lines >= 4; lines -= 4, line += 4 * kPrefetchLineBytes) {
        __builtin_prefetch(line, kWrite, 3);
        __builtin_prefetch(line + kPrefetchLineBytes, kWrite, 3);
        __builtin_prefetch(line + 2 * kPrefetchLineBytes, kWrite, 3);
        __builtin_prefetch(line + 3 * kPrefetchLineBytes, kWrite, 3);
        asm volatile("" : : "r"(line));
    }
    for (; lines > 0; --lines, line += kPrefetchLineBytes) {
        __builtin_prefetch(line, kWrite, 3);
        asm volatile("" : : "r"(line));
    }
}
} // namespace prefetch_detail

// Every line of the `bytes` from `p`, for reading or writing.
inline void PrefetchBytesForRead(const void* p, std::size_t bytes) {
    prefetch_detail::PrefetchLines<0>(p, bytes);
}
inline void PrefetchBytesForWrite(const void* p, std::size_t bytes) {
    prefetch_detail::PrefetchLines<1>(p, bytes);
}

// Hints handed out a few lines at a time over a stretch of work. A processor keeps only some twenty misses
// in flight: a burst of more lines waits for free slots, and the work the burst was meant to overlap waits
// behind it. Ranges are queued in the order they are wanted, and each Issue hands out the next lines; a
// Clear drops what is still queued.
class PacedPrefetch {
public:
    // The ranges a queue holds; a range past them is not queued.
    static constexpr int kMostRanges = 16;
    // An Issue of everything still queued.
    static constexpr uint32_t kAllLines = ~0u;

    void Clear() {
        mCount = 0;
        mAt = 0;
    }
    // The lines of the `bytes` from `p`, after those queued before; nothing for a null `p` or no bytes.
    void Add(const void* p, std::size_t bytes) {
        if (!p || bytes == 0 || mCount == kMostRanges)
            return;
        const PrefetchLineSpan span = LineSpanOf(p, bytes);
        mRanges[mCount++] = {span.mFirst, uint32_t(span.mLines)};
    }
    // The next `lines` queued lines (fewer when fewer are left), for reading.
    void Issue(uint32_t lines) {
        while (lines > 0 && mAt < mCount) {
            Range& range = mRanges[mAt];
            const uint32_t now = range.mLines < lines ? range.mLines : lines;
            PrefetchBytesForRead(reinterpret_cast<const void*>(range.mFirst), now * kPrefetchLineBytes);
            range.mFirst += now * kPrefetchLineBytes;
            range.mLines -= now;
            lines -= now;
            if (range.mLines == 0)
                ++mAt;
        }
    }
    // The lines still queued.
    uint32_t QueuedLines() const {
        uint32_t lines = 0;
        for (int i = mAt; i < mCount; ++i)
            lines += mRanges[i].mLines;
        return lines;
    }

private:
    struct Range {
        uintptr_t mFirst; // the first line's address
        uint32_t mLines;
    };
    Range mRanges[kMostRanges];
    int mCount = 0;
    int mAt = 0;
};
