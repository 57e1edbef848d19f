// Which table pool owns a memory page: the quick ownership check of a block given back to a thread cache.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/PoolChunkDirectory.h"

// Each page that a chunk's storage covers whole records the chunk's pool and where its blocks start.
// Addresses outside every marked page (a chunk's partial last page included) read as unknown, and the
// caller asks the pool's chunk directory; chunks that start on a page boundary (kChunkAlignment) never
// share a page, so for them only a partial last page is left to the directory. The map is read without
// a lock; a pool marks and clears its chunks' pages under its own lock. It takes memory on first use of
// a 256 MB stretch of addresses (128 KB of entries) and keeps it for the life of the process. Without
// that memory pages stay unmarked, which only costs speed.
namespace pool_page_map {

enum class Owner { eUnknown, eBlock, eNotBlock };

// Marks the pages wholly inside [start, start + bytes) as table pool `pool`'s, whose blocks of
// `elementSize` bytes start at `start`. Pools past kMaxPool and elements larger than kMaxElementSize
// leave the pages unmarked.
void Mark(int pool, const void* start, uint64_t bytes, uint32_t elementSize);
// Before the chunk's storage is given back; the same arguments as its Mark.
void Clear(const void* start, uint64_t bytes, int pool, uint32_t elementSize);
// eBlock: p starts a block of `pool` (`wholeElements` is PoolChunkDirectory::WholeElementsCheck of its
// element size). eNotBlock: p lies in a chunk of another pool, or inside a block. eUnknown: ask the
// directory.
inline Owner Find(int pool, const void* p, uint64_t wholeElements);

// The table's layout; inline so that a thread cache's release checks a block without a call.
namespace detail {

constexpr int kPageBits = 12;
constexpr int kLeafBits = 16;
constexpr int kRootBits = 20;
constexpr int kAddressBits = kPageBits + kLeafBits + kRootBits;
constexpr uintptr_t kPageBytes = uintptr_t(1) << kPageBits;
constexpr uint32_t kLeafEntries = 1u << kLeafBits;

// An entry, 0 for a page no chunk has marked; two bytes, so that the entries of the pages in use stay
// few cache lines:
//   bits 0-10:  the phase, the offset of the page's start past the last block start before it
//   bits 11-15: the pool's index + 1, or kSharedOwner for a page that two chunks claimed (unknown
//               for good)
constexpr int kOwnerShift = 11;
constexpr uint16_t kPhaseMask = (1u << kOwnerShift) - 1;
constexpr uint16_t kSharedOwner = 0xFFFFu >> kOwnerShift;

struct Leaf {
    std::atomic<uint16_t> mEntry[kLeafEntries];
};

// 8 MB of address space for the roots; only the pages of it that are used take memory.
extern constinit std::atomic<Leaf*> gRoot[size_t(1) << kRootBits];

} // namespace detail

// The pools and element sizes an entry can name.
inline constexpr int kMaxPool = detail::kSharedOwner - 2;
inline constexpr uint32_t kMaxElementSize = detail::kPhaseMask;

// A chunk whose storage starts on a page boundary shares no page with another such chunk, so the map
// answers for every one of its blocks but those in a partial last page.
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
    const uint32_t entry = leaf->mEntry[number & (kLeafEntries - 1)].load(std::memory_order_acquire);
    const uint32_t owner = entry >> kOwnerShift;
    if (owner == uint32_t(pool + 1)) [[likely]]
        return PoolChunkDirectory::IsWholeElements((a & (kPageBytes - 1)) + (entry & kPhaseMask),
                                                   wholeElements)
                   ? Owner::eBlock
                   : Owner::eNotBlock;
    return owner == 0 || owner == kSharedOwner ? Owner::eUnknown : Owner::eNotBlock;
}

} // namespace pool_page_map
