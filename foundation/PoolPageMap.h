// Which table pool owns a memory page: the quick ownership check of a block given back to a thread cache.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/PoolChunkDirectory.h"

// Each page a chunk's storage touches records the chunk's pool, where the chunk's bytes lie in the page
// and where its blocks start. Addresses outside every marked chunk, and pages two chunks share, read as
// unknown, and the caller asks the pool's chunk directory. The map is read without a lock; a pool marks
// and clears its chunks' pages under its own lock. It takes memory on first use of a 256 MB stretch of
// addresses (512 KB of entries) and keeps it for the life of the process. Without that memory pages stay
// unmarked, which only costs speed.
//
// A two-byte short entry per page serves the release fast path (IsBlock): it is set only for a page that
// one chunk covers whole, of a pool up to kMaxShortPool with elements up to kMaxShortElementSize, and holds
// just the pool and the phase. The short entries live in one flat array indexed by page number over the
// whole user address space (64 GB of addresses, reserved once and never given back), so the check is a
// single load with no table walk before it. Only the pages of the array that pools' chunks touch take
// memory: a 4 KB page of it per 8 MB stretch of addresses that holds chunks (a few pages in a usual run);
// reading any other part costs none. When the system refuses the reservation IsBlock asks Find through a
// call for every address, which is slower but gives the same answers.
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
// True when p starts a block of the pool whose ShortKey is `shortKey`, from the page's short entry (or,
// for an address without one, from Find); false leaves the answer to the pool's directory.
inline bool IsBlock(uint32_t shortKey, const void* p, uint64_t wholeElements);
// Whether IsBlock reads the short entries (the default, when they could be reserved). Off, it asks Find
// for every address, as in a process that could not reserve them; Mark and Clear keep the entries current
// either way, so turning them back on is safe. For tests.
void UseShortEntries(bool use);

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

// The short entries cover the addresses below 2^47, where the system places all user memory unless a
// program asks it for higher addresses.
constexpr int kShortAddressBits = 47;
constexpr uintptr_t kShortEntryCount = uintptr_t(1) << (kShortAddressBits - kPageBits);

struct Leaf {
    std::atomic<uint64_t> mEntry[kLeafEntries];
};

// 8 MB of address space for the roots; only the pages of it that are used take memory. Plain pointers,
// read and written through RootOf (std::atomic_ref): a million atomics would be constructed one by one
// in the constant initialisation, past what a compiler's evaluation allows.
extern constinit Leaf* gRoot[size_t(1) << kRootBits];
inline std::atomic_ref<Leaf*> RootOf(uintptr_t pageNumber) {
    return std::atomic_ref<Leaf*>(gRoot[pageNumber >> kLeafBits]);
}

// The short entries, one per page number below kShortEntryCount, each read and written atomically
// (std::atomic_ref: the array is reserved memory that is never constructed). The fast path reads the limit
// first: addresses at or above it have no short entry, and a limit of 0 (no entries, or entries out of use)
// sends every address to IsBlockWithoutShortEntry. The entries' address is published before the limit.
struct alignas(64) ShortEntries {
    std::atomic<uintptr_t> mLimit{0};
    std::atomic<uint16_t*> mpEntries{nullptr};
};
extern constinit ShortEntries gShort;

// IsBlock's answer from the page's full entry (Find), for addresses without a short entry: all of them
// when the short entries could not be reserved. A call, so that the fast path stays small.
[[gnu::noinline]] bool IsBlockWithoutShortEntry(uint32_t shortKey, const void* p, uint64_t wholeElements);

} // namespace detail

// The pools and element sizes that short entries can name.
inline constexpr int kMaxShortPool = (0xFFFF >> detail::kShortPoolShift) - 1;
inline constexpr uint32_t kMaxShortElementSize = detail::kShortPhaseMask;

// What IsBlock compares a short entry with, kept by the pool so that the fast path does not work it out.
// The short entries of a pool's pages lie in [key, key + phase mask]: one subtraction gives the phase and
// tells the pool apart, since an unmarked page (0) or another pool's page falls outside the range (below
// wraps around to a large number).
constexpr uint32_t ShortKey(int pool) {
    return uint32_t(pool + 1) << detail::kShortPoolShift;
}
// The key of a pool without short entries: above every short entry, it matches none.
inline constexpr uint32_t kNoShortKey = ShortKey(kMaxShortPool + 1);

// A chunk whose storage starts on a page boundary shares no page with another such chunk, so the map
// answers for every one of its blocks.
inline constexpr uint32_t kChunkAlignment = uint32_t(detail::kPageBytes);

inline Owner Find(int pool, const void* p, uint64_t wholeElements) {
    using namespace detail;
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if ((a >> kAddressBits) != 0) [[unlikely]]
        return Owner::eUnknown;
    const uintptr_t number = a >> kPageBits;
    const Leaf* const leaf = RootOf(number).load(std::memory_order_acquire);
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

inline bool IsBlock(uint32_t shortKey, const void* p, uint64_t wholeElements) {
    using namespace detail;
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (a >= gShort.mLimit.load(std::memory_order_acquire)) [[unlikely]]
        return IsBlockWithoutShortEntry(shortKey, p, wholeElements);
    uint16_t* const entries = gShort.mpEntries.load(std::memory_order_relaxed);
    const uint32_t phase =
        uint32_t(std::atomic_ref<uint16_t>(entries[a >> kPageBits]).load(std::memory_order_acquire)) -
        shortKey;
    return phase <= kShortPhaseMask &&
           PoolChunkDirectory::IsWholeElements((a & (kPageBytes - 1)) + phase, wholeElements);
}

} // namespace pool_page_map
