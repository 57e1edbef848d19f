// Size-class pools: the per-thread caches of the table's pools (parking, accounting, giving back).
#include "foundation/GlobalHeap.h"
#include "foundation/PoolPageMap.h"
#include "foundation/SizeClassPool.h"
#include "platform/Heap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Runs a check with the page map's short entries in use and again without them, as in a process that
// could not reserve them: the release fast path then asks the full page entries, which must give the
// same answers.
template <class Check> void WithAndWithoutShortEntries(Check&& check) {
    for (const bool use : {true, false}) {
        SCOPED_TRACE(use ? "with short entries" : "without short entries");
        pool_page_map::UseShortEntries(use);
        check();
    }
    pool_page_map::UseShortEntries(true);
}

// Blocks of a table pool taken until it has grown by three chunks, by the generation of the pool's
// chunks they lie in: 0 for chunks that existed before, 1-3 for the chunks added. A cache refill takes
// blocks of one chunk only, so the generation follows from when the pool's total grew.
struct Generations {
    std::vector<void*> mBlocks[4];
};

Generations GrowByThreeChunks(SizeClassPool& pool) {
    Generations g;
    int total = pool.TotalBytes();
    int generation = 0;
    while (generation < 3) {
        void* const p = pool.Alloc(pool.GetElementSize(), "test");
        if (!p)
            break;
        if (pool.TotalBytes() > total) {
            total = pool.TotalBytes();
            ++generation;
        }
        g.mBlocks[generation].push_back(p);
    }
    return g;
}

// Gives back the blocks of the second and third added chunks, then those of the first, so that the
// blocks the calling thread's cache keeps lie in the first added chunk, which is not the head.
void GiveBackAddedChunks(SizeClassPool& pool, const Generations& g) {
    for (const int generation : {2, 3, 1})
        for (void* p : g.mBlocks[generation])
            ASSERT_TRUE(pool.Free(p));
}

void GiveBackOldChunks(SizeClassPool& pool, const Generations& g) {
    for (void* p : g.mBlocks[0])
        ASSERT_TRUE(pool.Free(p));
}

} // namespace

// A block given back stays with the thread, yet counts as free at once; taking again hands the
// newest back first, with its words and poisoning as a pooled free block has them. The same without the
// page map's short entries.
TEST(SizeClassPoolCache, ParkedBlocksCountAsFree) {
    WithAndWithoutShortEntries([] {
        SizeClassPool* const pool = SizeClassPool::FindByName("Block56");
        ASSERT_NE(pool, nullptr);
        const int used = pool->UsedBytes();
        const int total = pool->TotalBytes();
        uint8_t* const a = static_cast<uint8_t*>(pool->Alloc(50, "test"));
        uint8_t* const b = static_cast<uint8_t*>(pool->Alloc(56, "test"));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(BlockPool::GetGuardWord(a), 0u);
        EXPECT_EQ(pool->UsedBytes(), used + 2 * 56);
        ASSERT_TRUE(pool->Free(a));
        ASSERT_TRUE(pool->Free(b));
        EXPECT_EQ(pool->UsedBytes(), used);
        EXPECT_EQ(pool->TotalBytes(), total);
        EXPECT_EQ(BlockPool::GetGuardWord(a), BlockPool::kFreeGuard);
        if (platform::Heap::kPoisoning) {
            EXPECT_TRUE(platform::Heap::IsPoisoned(a + 8));
            EXPECT_TRUE(platform::Heap::IsPoisoned(a + 55));
        }
        EXPECT_EQ(pool->Alloc(56, "test"), b);
        EXPECT_EQ(pool->Alloc(56, "test"), a);
        EXPECT_EQ(BlockPool::GetGuardWord(a), 0u);
        EXPECT_FALSE(platform::Heap::IsPoisoned(a + 55));
        pool->Free(a);
        pool->Free(b);
    });
}

// Only the pool's own blocks are parked: a pointer of another pool, of the heap or into the middle of
// a block is refused, and the counts do not move, with or without the page map's short entries.
TEST(SizeClassPoolCache, ForeignPointersAreRefused) {
    WithAndWithoutShortEntries([] {
        SizeClassPool* const pool = SizeClassPool::FindByName("Block32");
        SizeClassPool* const other = SizeClassPool::FindByName("Block16");
        uint8_t* const mine = static_cast<uint8_t*>(pool->Alloc(32, "test"));
        void* const theirs = other->Alloc(16, "test");
        int local = 0;
        const int used = pool->UsedBytes();
        for (void* foreign : {theirs, static_cast<void*>(mine + 4), static_cast<void*>(mine + 31),
                              static_cast<void*>(&local)})
            EXPECT_FALSE(pool->Free(foreign));
        EXPECT_EQ(pool->UsedBytes(), used);
        EXPECT_TRUE(pool->Free(mine));
        EXPECT_TRUE(other->Free(theirs));
    });
}

// ReleaseEmptyChunks gives back the calling thread's parked blocks first, so that the chunks they lie
// in can go.
TEST(SizeClassPoolCache, ReleaseEmptyChunksTakesTheCallersBlocksFirst) {
    SizeClassPool& pool = *SizeClassPool::FindByName("Block768");
    SizeClassPool::ReleaseEmptyChunks();
    const int chunks = pool.GetChunkCount();
    const int used = pool.UsedBytes();
    const Generations g = GrowByThreeChunks(pool);
    ASSERT_EQ(pool.GetChunkCount(), chunks + 3);
    GiveBackAddedChunks(pool, g);
    EXPECT_EQ(pool.UsedBytes(), used + pool.GetElementSize() * static_cast<int>(g.mBlocks[0].size()));
    SizeClassPool::ReleaseEmptyChunks();
    // The newest chunk is the head and stays.
    EXPECT_EQ(pool.GetChunkCount(), chunks + 1);
    GiveBackOldChunks(pool, g);
    EXPECT_EQ(pool.UsedBytes(), used);
}

// Another thread's parked blocks go home on its next pool operation after a release pass, and when it
// ends; then their chunks can go too.
TEST(SizeClassPoolCache, OtherThreadsGiveBackOnNextOperationAndAtExit) {
    SizeClassPool& pool = *SizeClassPool::FindByName("Block768");
    SizeClassPool::ReleaseEmptyChunks();
    const int chunks = pool.GetChunkCount();
    const int used = pool.UsedBytes();

    for (const bool endThread : {false, true}) {
        std::atomic<int> stage{0};
        Generations g; // the old chunks' blocks stay taken until the end, so that those chunks stay
        std::thread other([&] {
            g = GrowByThreeChunks(pool);
            GiveBackAddedChunks(pool, g);
            stage.store(1);
            if (endThread)
                return;
            while (stage.load() != 2)
                std::this_thread::yield();
            // Any pool operation answers the request.
            SizeClassPool* const small = SizeClassPool::FindForSize(8);
            small->Free(small->Alloc(8, "test"));
            stage.store(3);
            while (stage.load() != 4)
                std::this_thread::yield();
        });
        while (stage.load() != 1)
            std::this_thread::yield();
        if (endThread) {
            other.join();
        } else {
            EXPECT_EQ(pool.UsedBytes(), used + pool.GetElementSize() * static_cast<int>(g.mBlocks[0].size()))
                << "parked blocks count as free";
            SizeClassPool::ReleaseEmptyChunks();
            EXPECT_GT(pool.GetChunkCount(), chunks + 1) << "the other thread's blocks keep a chunk";
            stage.store(2);
            while (stage.load() != 3)
                std::this_thread::yield();
        }
        SizeClassPool::ReleaseEmptyChunks();
        EXPECT_EQ(pool.GetChunkCount(), chunks + 1) << (endThread ? "at exit" : "on the next operation");
        if (!endThread) {
            stage.store(4);
            other.join();
        }
        GiveBackOldChunks(pool, g);
        EXPECT_EQ(pool.UsedBytes(), used);
        SizeClassPool::ReleaseEmptyChunks();
    }
}

// Pointers into the middle of blocks are refused wherever the blocks lie: in a chunk's first and last
// pages (which the directory answers) and in its middle pages (which the page map answers from each
// page's phase, from the short or the full entries), for element sizes that do not divide a page.
TEST(SizeClassPoolCache, MidBlockPointersAreRefusedOnEveryPage) {
    WithAndWithoutShortEntries([] {
        for (const char* name : {"Block12", "Block56", "Block96", "RenderObject_Mesh"}) {
            SizeClassPool& pool = *SizeClassPool::FindByName(name);
            const int size = pool.GetElementSize();
            std::vector<uint8_t*> blocks;
            for (int i = 0; i < 64 * 1024 / size + 8; ++i)
                blocks.push_back(static_cast<uint8_t*>(pool.Alloc(size, "test")));
            const int used = pool.UsedBytes();
            for (uint8_t* const p : blocks) {
                ASSERT_NE(p, nullptr);
                for (const int offset : {1, 4, 8, size / 2, size - 1})
                    EXPECT_FALSE(pool.Free(p + offset)) << name << " +" << offset;
            }
            EXPECT_EQ(pool.UsedBytes(), used) << name;
            for (uint8_t* const p : blocks)
                EXPECT_TRUE(pool.Free(p)) << name;
        }
    });
}

namespace {

// What a thread's last moments saw of a pool: the blocks it counted free and how many of them it could
// take while the pool was refused any growth.
struct LastMoments {
    int mFree = -1;
    int mTaken = -1;
};

// Made before the thread's first pool operation, so that it ends after the thread's caches were given
// back: its allocations then take the pool's locked path, as any code running at a thread's end does.
struct TakesFreeBlocksAtThreadEnd {
    LastMoments* mpOut = nullptr;

    ~TakesFreeBlocksAtThreadEnd() {
        if (!mpOut)
            return;
        SizeClassPool& pool = *SizeClassPool::FindByName("Block768");
        const int size = pool.GetElementSize();
        const int freeBlocks = (pool.TotalBytes() - pool.UsedBytes()) / size;
        std::vector<void*> taken;
        taken.reserve(static_cast<size_t>(freeBlocks));
        // A growth chunk's storage is far beyond this; the vector above already has its memory.
        GlobalHeap::SetRefusalThresholdForTest(uint64_t(size) * 8);
        for (int i = 0; i < freeBlocks; ++i) {
            void* const p = pool.Alloc(size, "test");
            if (!p)
                break;
            taken.push_back(p);
        }
        GlobalHeap::SetRefusalThresholdForTest(0);
        mpOut->mFree = freeBlocks;
        mpOut->mTaken = static_cast<int>(taken.size());
        for (void* p : taken)
            pool.Free(p);
    }
};

} // namespace

// Blocks a thread's cache gave back stay free for every path of the pool: a thread at its end, whose
// caches are gone, still takes every block the pool counts as free before the pool needs to grow.
TEST(SizeClassPoolCache, BlocksGivenBackAtThreadEndServeTheLockedPath) {
    SizeClassPool& pool = *SizeClassPool::FindByName("Block768");
    // The calling thread's parked blocks go home, so that every free block is one any thread can take.
    SizeClassPool::ReleaseEmptyChunks();
    const int used = pool.UsedBytes();
    LastMoments seen;
    std::thread other([&] {
        thread_local TakesFreeBlocksAtThreadEnd last;
        last.mpOut = &seen;
        // Blocks parked in the thread's cache, given back to the pool as the thread ends.
        std::vector<void*> blocks;
        for (int i = 0; i < 20; ++i)
            blocks.push_back(pool.Alloc(pool.GetElementSize(), "test"));
        for (void* p : blocks)
            ASSERT_TRUE(pool.Free(p));
    });
    other.join();
    EXPECT_GT(seen.mFree, 20);
    EXPECT_EQ(seen.mTaken, seen.mFree);
    EXPECT_EQ(pool.UsedBytes(), used);
}
