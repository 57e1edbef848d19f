// Which table pool owns a memory page: the quick ownership check of a block given back to a thread cache.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/PoolChunkDirectory.h"

// Each page a chunk's storage touches records the chunk's pool, where the chunk's bytes lie in the page
// and where its blocks start. Addresses outside every marked chunk, and pages two chunks share, read as
// unknown, and the caller asks the pool's chunk directory. The map is read without a lock; a pool marks
// and clears its chunks' pages under its own lock. It takes memory on first use of a 256 MB stretch of
// addresses (640 KB of entries) and keeps it for the life of the process. Without that memory pages stay
// unmarked, which only costs speed.
//
// Beside each entry a two-byte short entry serves the release fast path (IsBlock): it is set only for a
// page that one chunk covers whole, of a pool up to kMaxShortPool with elements up to
// kMaxShortElementSize, and holds just the pool and the phase, so that the short entries of the pages
// in use take few cache lines and the check is two tests. Anything it does not answer goes to Find.
namespace pool_page_map {

enum class Owner { eUnknown, eBlock, eNotBlock };

// Marks the whole pages of [start, start + bytes) as table pool `pool`'s, whose blocks of `elementSize`
// bytes start at `start`.
void Mark(int pool, const void* start, uint64_t bytes, uint32_t elementSize);
// Before the chunk's storage is given back; the same arguments as its Mark.
void Clear(const void* start, uint64_t bytes, int pool, uint32_t elementSize);
// eBlock: p starts a block of `pool` (`wholeElements` is PoolChunkDirectory::WholeElementsCheck of its
// element size). eNotBlock: p lies in a chunk of another pool, or inside a block. eUnknown: ask the
// directory.
inline Owner Find(int pool, const void* p, uint64_t wholeElements);
// True when p starts a block of `pool` in a page with a short entry; false leaves the answer to Find.
inline bool IsBlock(int pool, const void* p, uint64_t wholeElements);

// The table's layout; inline so that a thread cache's release checks a block without a call.
namespace detail {

constexpr int kPageBits = 12;
constexpr int kLeafBits = 16;
constexpr int kRootBits = 20;
constexpr int kAddressBits = kPageBits + kLeafBits + kRootBits;
constexpr uintptr_t kPageBytes = uintptr_t(1) << kPageBits;
constexpr uint32_t kLeafEntries = 1u << kLeafBits;

// An entry, 0 for a page no chunk has marked:
//   bits 0-15:  the phase, the offset of the page's start past the last block start before it
//   bits 16-31: the pool's index + 1
//   bits 32-43: the first byte of the page that belongs to the chunk
//   bits 44-55: the last byte of the page that belongs to the chunk
// A page that two marked chunks share (one ends in it, the next begins) reads as unknown for good.
constexpr int kPoolShift = 16;
constexpr int kFirstShift = 32;
constexpr int kLastShift = 44;
constexpr uint64_t kFieldMask16 = 0xFFFF;
constexpr uint64_t kFieldMask12 = 0xFFF;
constexpr uint64_t kShared = ~uint64_t(0);

// A short entry, 0 when Find must answer:
//   bits 0-10:  the phase
//   bits 11-15: the pool's index + 1
constexpr int kShortPoolShift = 11;
constexpr uint32_t kShortPhaseMask = (1u << kShortPoolShift) - 1;

struct Leaf {
    std::atomic<uint64_t> mEntry[kLeafEntries];
    std::atomic<uint16_t> mShort[kLeafEntries];
};

// 8 MB of address space for the roots; only the pages of it that are used take memory.
extern constinit std::atomic<Leaf*> gRoot[size_t(1) << kRootBits];

} // namespace detail

// The pools and element sizes that short entries can name.
inline constexpr int kMaxShortPool = (0xFFFF >> detail::kShortPoolShift) - 1;
inline constexpr uint32_t kMaxShortElementSize = detail::kShortPhaseMask;

// A chunk whose storage starts on a page boundary shares no page with another such chunk, so the map
// answers for every one of its blocks.
inline constexpr uint32_t kChunkAlignment = uint32_t(detail::kPageBytes);

inline Owner Find(int pool, const void* p, uint64_t wholeElements) {
    using namespace detail;
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if ((a >> kAddressBits) != 0) [[unlikely]]
        return Owner::eUnknown;
    const uintptr_t number = a >> kPageBits;
    const Leaf* const leaf = gRoot[number >> kLeafBits].load(std::memory_order_acquire);
    if (!leaf) [[unlikely]]
        return Owner::eUnknown;
    const uint64_t entry = leaf->mEntry[number & (kLeafEntries - 1)].load(std::memory_order_acquire);
    const uint64_t offset = a & (kPageBytes - 1);
    if (entry == 0 || entry == kShared || offset < ((entry >> kFirstShift) & kFieldMask12) ||
        offset > ((entry >> kLastShift) & kFieldMask12))
        return Owner::eUnknown;
    if (((entry >> kPoolShift) & kFieldMask16) != uint64_t(pool + 1))
        return Owner::eNotBlock;
    return PoolChunkDirectory::IsWholeElements(offset + (entry & kFieldMask16), wholeElements)
               ? Owner::eBlock
               : Owner::eNotBlock;
}

inline bool IsBlock(int pool, const void* p, uint64_t wholeElements) {
    using namespace detail;
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if ((a >> kAddressBits) != 0) [[unlikely]]
        return false;
    const uintptr_t number = a >> kPageBits;
    const Leaf* const leaf = gRoot[number >> kLeafBits].load(std::memory_order_acquire);
    if (!leaf) [[unlikely]]
        return false;
    const uint32_t entry = leaf->mShort[number & (kLeafEntries - 1)].load(std::memory_order_acquire);
    return (entry >> kShortPoolShift) == uint32_t(pool + 1) &&
           PoolChunkDirectory::IsWholeElements((a & (kPageBytes - 1)) + (entry & kShortPhaseMask),
                                               wholeElements);
}

} // namespace pool_page_map
