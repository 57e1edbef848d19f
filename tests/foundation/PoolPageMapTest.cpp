// The pool page map: which table pool's block an address is, from the chunks' marked pages.
#include "foundation/GlobalHeap.h"
#include "foundation/PoolChunkDirectory.h"
#include "foundation/PoolPageMap.h"

#include <gtest/gtest.h>

using pool_page_map::Owner;

namespace {

struct Case {
    int pool;
    const uint8_t* p;
    uint64_t whole;
    Owner owner;
};

} // namespace

// Two chunks of different pools that share a page, neither starting on a page boundary: block starts
// are told from the phase of each page, bytes outside the chunks and in the shared page are left to the
// directory, and clearing a chunk forgets its pages but not the shared one.
TEST(PoolPageMap, MarkFindAndClear) {
    constexpr uint32_t kPage = 4096;
    uint8_t* const memory = static_cast<uint8_t*>(GlobalHeap::Alloc(5 * kPage, kPage));
    ASSERT_NE(memory, nullptr);
    // Pool numbers beyond the table's, so that no real pool reads these pages.
    constexpr int kPoolA = 100, kPoolB = 101;
    uint8_t* const a = memory + 100; // 100 blocks of 56 bytes: pages 0 and 1
    uint8_t* const b = a + 56 * 100; // 300 blocks of 24 bytes: pages 1 to 3
    const uint64_t wholeA = PoolChunkDirectory::WholeElementsCheck(56);
    const uint64_t wholeB = PoolChunkDirectory::WholeElementsCheck(24);
    pool_page_map::Mark(kPoolA, a, 56 * 100, 56);
    pool_page_map::Mark(kPoolB, b, 24 * 300, 24);

    const Case cases[] = {
        {kPoolA, a, wholeA, Owner::eBlock},
        {kPoolA, a + 56 * 3, wholeA, Owner::eBlock},
        {kPoolA, a + 56 * 3 + 4, wholeA, Owner::eNotBlock},
        {kPoolB, a + 56 * 3, wholeB, Owner::eNotBlock},            // another pool's chunk
        {kPoolA, memory + 50, wholeA, Owner::eUnknown},            // before the chunk, in its first page
        {kPoolA, a + 56 * 99, wholeA, Owner::eUnknown},            // in the page both chunks share
        {kPoolB, b + 24 * 200, wholeB, Owner::eBlock},             // past the shared page
        {kPoolB, b + 24 * 200 + 1, wholeB, Owner::eNotBlock},      //
        {kPoolB, b + 24 * 300, wholeB, Owner::eUnknown},           // just past the chunk, in its last page
        {kPoolB, memory + 4 * kPage + 8, wholeB, Owner::eUnknown}, // a page no chunk touches
    };
    for (const Case& c : cases)
        EXPECT_EQ(pool_page_map::Find(c.pool, c.p, c.whole), c.owner) << (c.p - memory);

    pool_page_map::Clear(a, 56 * 100, kPoolA, 56);
    EXPECT_EQ(pool_page_map::Find(kPoolA, a, wholeA), Owner::eUnknown);
    EXPECT_EQ(pool_page_map::Find(kPoolB, b + 24 * 200, wholeB), Owner::eBlock);
    pool_page_map::Clear(b, 24 * 300, kPoolB, 24);
    EXPECT_EQ(pool_page_map::Find(kPoolB, b + 24 * 200, wholeB), Owner::eUnknown);
    GlobalHeap::Free(memory);
}

// Short entries answer for the pages a chunk covers whole, for pools they can name; a partial page,
// another pool, a pool too large for a short entry and a pointer inside a block all read false and are
// left to Find.
TEST(PoolPageMap, ShortEntriesCoverWholePages) {
    constexpr uint32_t kPage = 4096;
    // Pages of our own: a page of the heap may have been left shared for good by another test.
    alignas(kPage) static uint8_t sMemory[4 * kPage];
    uint8_t* const memory = sMemory;
    constexpr int kPool = pool_page_map::kMaxShortPool;
    const uint64_t whole = PoolChunkDirectory::WholeElementsCheck(56);
    // 200 blocks of 56 bytes from a page boundary: pages 0 and 1 whole, page 2 in part.
    pool_page_map::Mark(kPool, memory, 56 * 200, 56);
    pool_page_map::Mark(kPool + 1, memory + 3 * kPage, kPage, 32);

    // eBlock where the short entry vouches for the block; eUnknown where it leaves the answer to Find.
    const Case cases[] = {
        {kPool, memory, whole, Owner::eBlock},
        {kPool, memory + 56 * 100, whole, Owner::eBlock}, // in page 1, whose phase is not 0
        {kPool, memory + 56 * 100 + 8, whole, Owner::eUnknown},
        {kPool - 1, memory + 56 * 100, whole, Owner::eUnknown},
        {kPool, memory + 56 * 150, whole, Owner::eUnknown}, // the partial last page
        {kPool + 1, memory + 3 * kPage, PoolChunkDirectory::WholeElementsCheck(32), Owner::eUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pool_page_map::IsBlock(pool_page_map::ShortKey(c.pool), c.p, c.whole),
                  c.owner == Owner::eBlock)
            << (c.p - memory);
    EXPECT_EQ(pool_page_map::Find(kPool, memory + 56 * 150, whole), Owner::eBlock);
    EXPECT_EQ(pool_page_map::Find(kPool + 1, memory + 3 * kPage, PoolChunkDirectory::WholeElementsCheck(32)),
              Owner::eBlock);

    pool_page_map::Clear(memory, 56 * 200, kPool, 56);
    pool_page_map::Clear(memory + 3 * kPage, kPage, kPool + 1, 32);
    EXPECT_FALSE(pool_page_map::IsBlock(pool_page_map::ShortKey(kPool), memory, whole));
    EXPECT_EQ(pool_page_map::Find(kPool, memory, whole), Owner::eUnknown);
}

// Pages whose chunk is cleared read as the next chunk's only: the old pool's short entries never vouch for
// whatever reuses the memory. With the short entries out of use (as when they cannot be reserved) IsBlock
// answers from the full entries, and marks and clears made meanwhile show once they are back in use.
TEST(PoolPageMap, ShortEntriesFollowReuseAndSurviveBeingOutOfUse) {
    constexpr uint32_t kPage = 4096;
    alignas(kPage) static uint8_t sMemory[2 * kPage];
    uint8_t* const memory = sMemory;
    constexpr int kPoolA = pool_page_map::kMaxShortPool - 1, kPoolB = pool_page_map::kMaxShortPool;
    const uint32_t keyA = pool_page_map::ShortKey(kPoolA), keyB = pool_page_map::ShortKey(kPoolB);
    const uint64_t wholeA = PoolChunkDirectory::WholeElementsCheck(56);
    const uint64_t wholeB = PoolChunkDirectory::WholeElementsCheck(24);
    // 56 * 30 = 24 * 70: a block start of both pools; 56 * 10 starts a block of A only.
    uint8_t* const both = memory + 56 * 30;
    uint8_t* const onlyA = memory + 56 * 10;
    pool_page_map::Mark(kPoolA, memory, 2 * kPage, 56);
    EXPECT_TRUE(pool_page_map::IsBlock(keyA, onlyA, wholeA));
    pool_page_map::Clear(memory, 2 * kPage, kPoolA, 56);
    pool_page_map::Mark(kPoolB, memory, 2 * kPage, 24);

    struct ShortCase {
        uint32_t key;
        const uint8_t* p;
        uint64_t whole;
        bool block;
    };
    const ShortCase reused[] = {
        {keyA, both, wholeA, false},
        {keyA, onlyA, wholeA, false},
        {keyB, both, wholeB, true},
        {keyB, onlyA, wholeB, false},
    };
    for (const ShortCase& c : reused)
        EXPECT_EQ(pool_page_map::IsBlock(c.key, c.p, c.whole), c.block) << (c.p - memory);

    // Out of use, every answer is Find's: a block of a page the chunk covers only in part is vouched for
    // too. Marks and clears made meanwhile reach the short entries all the same.
    pool_page_map::UseShortEntries(false);
    EXPECT_TRUE(pool_page_map::IsBlock(keyB, both, wholeB));
    pool_page_map::Clear(memory, 2 * kPage, kPoolB, 24);
    uint8_t* const inPartPage = memory + 56 * 74; // page 1, of which chunk A holds the first 560 bytes
    pool_page_map::Mark(kPoolA, memory, kPage + 560, 56);
    EXPECT_FALSE(pool_page_map::IsBlock(keyB, both, wholeB));
    EXPECT_TRUE(pool_page_map::IsBlock(keyA, both, wholeA));
    EXPECT_TRUE(pool_page_map::IsBlock(keyA, inPartPage, wholeA));
    pool_page_map::UseShortEntries(true);
    EXPECT_FALSE(pool_page_map::IsBlock(keyB, both, wholeB));
    EXPECT_TRUE(pool_page_map::IsBlock(keyA, both, wholeA));
    EXPECT_FALSE(pool_page_map::IsBlock(keyA, inPartPage, wholeA)); // no short entry: the directory's
    pool_page_map::Clear(memory, kPage + 560, kPoolA, 56);
    EXPECT_FALSE(pool_page_map::IsBlock(keyA, both, wholeA));
}

// Every element size a short entry can hold, every offset of a page the chunk covers whole, for pools
// across the whole short range and the keys around them: IsBlock vouches exactly for the block starts of
// its own pool, never for another pool's page (above or below its key), an unmarked page or, once
// cleared, the chunk's pages; nor for a page two pools marked. The same answers without the short entries.
TEST(PoolPageMap, IsBlockAtEveryOffsetOfEveryShortElementSize) {
    constexpr uintptr_t kPage = 4096;
    // Page 1 is the chunk's whole; page 3 nobody's until the end.
    alignas(kPage) static uint8_t sMemory[4 * kPage];
    uint8_t* const page1 = sMemory + kPage;
    uint8_t* const page3 = sMemory + 3 * kPage;
    constexpr int kPools = pool_page_map::kMaxShortPool + 1;
    const auto key = [](int pool) { return pool_page_map::ShortKey(pool); };
    // Every size reads its own key at every offset and the other keys at its block starts; a sample of
    // sizes reads every key at every offset, and the unmarked page (the whole run costs seconds under the
    // address checker otherwise).
    constexpr uint32_t kSampleEvery = 13;
    for (const bool useShort : {true, false}) {
        SCOPED_TRACE(useShort ? "with short entries" : "without short entries");
        pool_page_map::UseShortEntries(useShort);
        for (uint32_t size = 8; size <= pool_page_map::kMaxShortElementSize; ++size) {
            const bool sampled = size % kSampleEvery == 0;
            if (!useShort && !sampled)
                continue;
            const int pool = int(size % kPools);
            const uint64_t whole = PoolChunkDirectory::WholeElementsCheck(size);
            // A chunk start before page 1 that gives the page a phase that changes with the size.
            const uintptr_t lead = (size / 2 + size / 3 + 1) % size;
            const uint8_t* const start = page1 - lead;
            const uint64_t bytes = uint64_t((lead + kPage + size - 1) / size) * size;
            pool_page_map::Mark(pool, start, bytes, size);
            const uint32_t keys[] = {key(pool),
                                     key(0),
                                     key(pool_page_map::kMaxShortPool),
                                     key(pool > 0 ? pool - 1 : pool_page_map::kMaxShortPool),
                                     key(pool + 1),
                                     pool_page_map::kNoShortKey};
            const uintptr_t firstBlock = (size - lead) % size;
            int wrong = 0;
            for (const uint32_t k : keys) {
                const bool mine = k == key(pool);
                for (uintptr_t offset = firstBlock; offset < kPage; offset += size)
                    wrong += pool_page_map::IsBlock(k, page1 + offset, whole) != mine;
                if (mine || sampled)
                    for (uintptr_t offset = 0; offset < kPage; ++offset)
                        wrong += pool_page_map::IsBlock(k, page1 + offset, whole) !=
                                 (mine && (lead + offset) % size == 0);
                if (sampled)
                    for (uintptr_t offset = 0; offset < kPage; ++offset)
                        wrong += pool_page_map::IsBlock(k, page3 + offset, whole);
            }
            pool_page_map::Clear(start, bytes, pool, size);
            for (uintptr_t offset = firstBlock; offset < kPage; offset += size)
                wrong += pool_page_map::IsBlock(key(pool), page1 + offset, whole);
            EXPECT_EQ(wrong, 0) << "size " << size << ", pool " << pool;
        }
    }
    pool_page_map::UseShortEntries(true);

    // A page two pools marked (a page of one chunk handed to another without a clear) is nobody's.
    const uint64_t whole = PoolChunkDirectory::WholeElementsCheck(64);
    pool_page_map::Mark(3, page3, kPage, 64);
    pool_page_map::Mark(4, page3, kPage, 64);
    for (const bool useShort : {true, false}) {
        pool_page_map::UseShortEntries(useShort);
        EXPECT_FALSE(pool_page_map::IsBlock(key(3), page3 + 64, whole));
        EXPECT_FALSE(pool_page_map::IsBlock(key(4), page3 + 64, whole));
    }
    pool_page_map::UseShortEntries(true);
    pool_page_map::Clear(page3, kPage, 4, 64);
    pool_page_map::Clear(page3, kPage, 3, 64);
}
