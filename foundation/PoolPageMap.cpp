// Which table pool owns a memory page: a two-level table over the 48-bit address space.
#include "foundation/PoolPageMap.h"

#include "foundation/GlobalHeap.h"

#include <atomic>
#include <new>

namespace pool_page_map::detail {

constinit std::atomic<Leaf*> gRoot[size_t(1) << kRootBits] = {};

} // namespace pool_page_map::detail

namespace {

using namespace pool_page_map::detail;

Leaf* LeafFor(uintptr_t pageNumber) {
    std::atomic<Leaf*>& root = gRoot[pageNumber >> kLeafBits];
    if (Leaf* const leaf = root.load(std::memory_order_acquire))
        return leaf;
    void* const memory = GlobalHeap::AllocTagged(GlobalHeap::kTagPool, sizeof(Leaf), alignof(Leaf));
    if (!memory)
        return nullptr;
    Leaf* const fresh = ::new (memory) Leaf;
    for (std::atomic<uint16_t>& e : fresh->mEntry)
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

// The entry slot of every page wholly inside [start, start + bytes), with that page's start:
// visit(entry slot, page start).
template <class Visit> void ForWholePages(const void* start, uint64_t bytes, bool create, Visit&& visit) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(start);
    const uintptr_t end = a + bytes;
    if (bytes == 0 || (end >> kAddressBits) != 0 || end < a)
        return;
    for (uintptr_t page = (a + kPageBytes - 1) & ~(kPageBytes - 1); page + kPageBytes <= end;
         page += kPageBytes) {
        const uintptr_t number = page >> kPageBits;
        Leaf* const leaf =
            create ? LeafFor(number) : gRoot[number >> kLeafBits].load(std::memory_order_acquire);
        if (!leaf)
            continue;
        visit(leaf->mEntry[number & (kLeafEntries - 1)], page);
    }
}

uint16_t EntryFor(int pool, uintptr_t chunkStart, uint32_t elementSize, uintptr_t page) {
    // Only pages wholly inside the chunk are marked, so the page starts at or after the chunk.
    const uint32_t phase = static_cast<uint32_t>((page - chunkStart) % elementSize);
    return static_cast<uint16_t>(phase | (uint32_t(pool + 1) << kOwnerShift));
}

} // namespace

namespace pool_page_map {

void Mark(int pool, const void* start, uint64_t bytes, uint32_t elementSize) {
    if (pool < 0 || pool > kMaxPool || elementSize == 0 || elementSize > kMaxElementSize)
        return;
    const uintptr_t a = reinterpret_cast<uintptr_t>(start);
    ForWholePages(start, bytes, true, [=](std::atomic<uint16_t>& entry, uintptr_t page) {
        const uint16_t mine = EntryFor(pool, a, elementSize, page);
        uint16_t seen = 0;
        // A page is one chunk's alone unless chunks overlap in pages; then it is nobody's for good.
        if (!entry.compare_exchange_strong(seen, mine, std::memory_order_acq_rel))
            entry.store(static_cast<uint16_t>(kSharedOwner << kOwnerShift), std::memory_order_release);
    });
}

void Clear(const void* start, uint64_t bytes, int pool, uint32_t elementSize) {
    if (pool < 0 || pool > kMaxPool || elementSize == 0 || elementSize > kMaxElementSize)
        return;
    const uintptr_t a = reinterpret_cast<uintptr_t>(start);
    ForWholePages(start, bytes, false, [=](std::atomic<uint16_t>& entry, uintptr_t page) {
        uint16_t mine = EntryFor(pool, a, elementSize, page);
        // A shared page stays shared: the other chunk may still be there.
        entry.compare_exchange_strong(mine, 0, std::memory_order_acq_rel);
    });
}

} // namespace pool_page_map
