// Which table pool owns a memory page: a two-level table over the 48-bit address space, and the flat
// array of short entries beside it.
#include "foundation/PoolPageMap.h"

#include "foundation/GlobalHeap.h"
#include "platform/AddressSpace.h"

#include <atomic>
#include <new>

namespace pool_page_map::detail {

constinit Leaf* gRoot[size_t(1) << kRootBits] = {};
constinit ShortEntries gShort;

bool IsBlockWithoutShortEntry(uint32_t shortKey, const void* p, uint64_t wholeElements) {
    const int pool = static_cast<int>(shortKey >> kShortPoolShift) - 1;
    return pool_page_map::Find(pool, p, wholeElements) == pool_page_map::Owner::eBlock;
}

} // namespace pool_page_map::detail

namespace {

using namespace pool_page_map::detail;

Leaf* LeafFor(uintptr_t pageNumber) {
    const std::atomic_ref<Leaf*> root = RootOf(pageNumber);
    if (Leaf* const leaf = root.load(std::memory_order_acquire))
        return leaf;
    void* const memory = GlobalHeap::AllocTagged(GlobalHeap::kTagPool, sizeof(Leaf), alignof(Leaf));
    if (!memory)
        return nullptr;
    Leaf* const fresh = ::new (memory) Leaf;
    for (std::atomic<uint64_t>& e : fresh->mEntry)
        e.store(0, std::memory_order_relaxed);
    Leaf* expected = nullptr;
    // Two pools may reach for the same stretch at once; the loser gives its leaf back.
    if (!root.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
        GlobalHeap::Free(memory);
        return expected;
    }
    return fresh;
}

// The short entries, reserved on the first mark (null when the system refuses them). The memory comes
// zeroed, so every page starts unmarked; it is never constructed as atomics, which would write all of it.
uint16_t* ShortEntryArray() {
    static uint16_t* const entries = [] {
        uint16_t* const array =
            static_cast<uint16_t*>(platform::ReserveSparseSpace(kShortEntryCount * sizeof(uint16_t)));
        if (array) {
            gShort.mpEntries.store(array, std::memory_order_relaxed);
            gShort.mLimit.store(kShortEntryCount << kPageBits, std::memory_order_release);
        }
        return array;
    }();
    return entries;
}

// The entries of every page that [start, start + bytes) touches, with that page's part of the range:
// visit(entry slot, short entry or null, page start, first byte, last byte).
template <class Visit> void ForPages(const void* start, uint64_t bytes, bool create, Visit&& visit) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(start);
    const uintptr_t end = a + bytes;
    if (bytes == 0 || (end >> kAddressBits) != 0 || end < a)
        return;
    uint16_t* const shortEntries = ShortEntryArray();
    for (uintptr_t page = a & ~(kPageBytes - 1); page < end; page += kPageBytes) {
        const uintptr_t number = page >> kPageBits;
        Leaf* const leaf = create ? LeafFor(number) : RootOf(number).load(std::memory_order_acquire);
        if (!leaf)
            continue;
        const uintptr_t first = a > page ? a - page : 0;
        const uintptr_t last = end < page + kPageBytes ? end - 1 - page : kPageBytes - 1;
        uint16_t* const shortEntry =
            shortEntries && number < kShortEntryCount ? &shortEntries[number] : nullptr;
        visit(leaf->mEntry[number & (kLeafEntries - 1)], shortEntry, page, first, last);
    }
}

uint64_t EntryFor(int pool, uintptr_t chunkStart, uint32_t elementSize, uintptr_t page, uintptr_t first,
                  uintptr_t last) {
    const uint64_t phase = page >= chunkStart ? (page - chunkStart) % elementSize
                                              : elementSize - (chunkStart - page) % elementSize;
    return (phase % elementSize) | (uint64_t(pool + 1) << kPoolShift) | (uint64_t(first) << kFirstShift) |
           (uint64_t(last) << kLastShift);
}

// The short entry of a page that the chunk covers whole, or 0 when the page or the pool gets none.
uint16_t ShortEntryFor(int pool, uint32_t elementSize, uint64_t entry, uintptr_t first, uintptr_t last) {
    if (first != 0 || last != kPageBytes - 1 || pool > pool_page_map::kMaxShortPool ||
        elementSize > pool_page_map::kMaxShortElementSize)
        return 0;
    return static_cast<uint16_t>((entry & kFieldMask16) | (uint32_t(pool + 1) << kShortPoolShift));
}

} // namespace

namespace pool_page_map {

void Mark(int pool, const void* start, uint64_t bytes, uint32_t elementSize) {
    if (pool < 0 || uint64_t(pool) + 1 >= kFieldMask16 || elementSize == 0 || elementSize > kFieldMask16)
        return;
    const uintptr_t a = reinterpret_cast<uintptr_t>(start);
    ForPages(start, bytes, true,
             [=](std::atomic<uint64_t>& entry, uint16_t* shortEntry, uintptr_t page, uintptr_t first,
                 uintptr_t last) {
                 const uint64_t mine = EntryFor(pool, a, elementSize, page, first, last);
                 uint64_t seen = 0;
                 // A page wholly the chunk's is nobody else's; a page it shares may hold another chunk.
                 if (!entry.compare_exchange_strong(seen, mine, std::memory_order_acq_rel)) {
                     entry.store(kShared, std::memory_order_release);
                     if (shortEntry)
                         std::atomic_ref<uint16_t>(*shortEntry).store(0, std::memory_order_release);
                     return;
                 }
                 if (shortEntry)
                     std::atomic_ref<uint16_t>(*shortEntry)
                         .store(ShortEntryFor(pool, elementSize, mine, first, last),
                                std::memory_order_release);
             });
}

void Clear(const void* start, uint64_t bytes, int pool, uint32_t elementSize) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(start);
    ForPages(start, bytes, false,
             [=](std::atomic<uint64_t>& entry, uint16_t* shortEntry, uintptr_t page, uintptr_t first,
                 uintptr_t last) {
                 uint64_t mine = EntryFor(pool, a, elementSize, page, first, last);
                 uint16_t mineShort = ShortEntryFor(pool, elementSize, mine, first, last);
                 // A shared page stays shared: the other chunk may still be there.
                 if (shortEntry && mineShort != 0)
                     std::atomic_ref<uint16_t>(*shortEntry)
                         .compare_exchange_strong(mineShort, 0, std::memory_order_acq_rel);
                 entry.compare_exchange_strong(mine, 0, std::memory_order_acq_rel);
             });
}

void UseShortEntries(bool use) {
    gShort.mLimit.store(use && ShortEntryArray() ? kShortEntryCount << kPageBits : 0,
                        std::memory_order_release);
}

} // namespace pool_page_map
