// The regions over TLSF pools: the String arena, fixed-range heaps and the script heap.
#include "foundation/FixedRangeHeap.h"
#include "foundation/GlobalHeap.h"
#include "foundation/ScriptHeap.h"
#include "foundation/StringArena.h"
#include "foundation/TlsfPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

// A full arena must still serve (from the global heap) and take those blocks back there; a block freed
// in the region must serve the next request again.
TEST(StringArena, FullArenaFallsBackAndReuses) {
    std::vector<void*> inRegion;
    inRegion.reserve(64);
    void* outside = nullptr;
    const uint32_t usedBefore = StringArena::GetUsedBytes();
    for (int i = 0; i < 64 && !outside; ++i) {
        void* p = StringArena::Alloc(60000);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x42, 60000);
        if (StringArena::InRegion(p))
            inRegion.push_back(p);
        else
            outside = p;
    }
    ASSERT_NE(outside, nullptr) << "the 2 MB region never filled";
    EXPECT_GT(inRegion.size(), 20u);
    EXPECT_GT(GlobalHeap::GetBlockSize(outside), 60000u);

    const int32_t heapBefore = GlobalHeap::GetUsedBytes();
    const uint32_t outsideMeasure = GlobalHeap::GetBlockSize(outside);
    StringArena::Free(outside);
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), heapBefore - static_cast<int32_t>(outsideMeasure));

    void* reused = inRegion.back();
    StringArena::Free(reused, 60000);
    void* again = StringArena::Alloc(60000);
    EXPECT_TRUE(StringArena::InRegion(again));
    EXPECT_EQ(again, reused);
    inRegion.back() = again;

    EXPECT_GE(StringArena::GetPeakBytes(), StringArena::GetUsedBytes());
    for (void* p : inRegion)
        StringArena::Free(p);
    EXPECT_EQ(StringArena::GetUsedBytes(), usedBefore);
    StringArena::Free(nullptr);
}

// The used count follows the region's block sizes, and the peak keeps the highest value.
TEST(StringArena, UsedBytesAndPeak) {
    const uint32_t before = StringArena::GetUsedBytes();
    void* a = StringArena::Alloc(100);
    void* b = StringArena::Alloc(1);
    ASSERT_TRUE(StringArena::InRegion(a));
    // A block a thread parked earlier may serve a request, so the sizes are the blocks' own.
    const uint32_t sizes = TlsfPool::BlockSize(a) + TlsfPool::BlockSize(b);
    EXPECT_GE(TlsfPool::BlockSize(a), 104u);
    EXPECT_GE(TlsfPool::BlockSize(b), TlsfPool::kMinBlockSize);
    EXPECT_EQ(StringArena::GetUsedBytes(), before + sizes);
    EXPECT_GE(StringArena::GetPeakBytes(), before + sizes);
    StringArena::Free(a);
    StringArena::Free(b);
    EXPECT_EQ(StringArena::GetUsedBytes(), before);
}

// A block the thread gave back serves its next request of a size the block covers, without the lock;
// the count follows the block handed out, to the byte.
TEST(StringArena, GivenBackBlockServesTheNextRequest) {
    const uint32_t before = StringArena::GetUsedBytes();
    void* a = StringArena::Alloc(200);
    ASSERT_TRUE(StringArena::InRegion(a));
    EXPECT_EQ(StringArena::GetUsedBytes(), before + TlsfPool::BlockSize(a));
    StringArena::Free(a);
    EXPECT_EQ(StringArena::GetUsedBytes(), before);
    void* b = StringArena::Alloc(190);
    EXPECT_EQ(b, a);
    EXPECT_EQ(StringArena::GetUsedBytes(), before + TlsfPool::BlockSize(a));
    StringArena::Free(b);
    EXPECT_EQ(StringArena::GetUsedBytes(), before);
}

// Blocks taken on one thread and given back on another, in every cached size and beyond: the count is
// exact while the releasing thread still holds them parked and after it ended and gave them back, and
// a later thread gets sound blocks from the region again.
TEST(StringArena, BlocksGivenBackOnAnotherThreadBalanceExactly) {
    const uint32_t before = StringArena::GetUsedBytes();
    std::vector<void*> blocks;
    uint32_t sizes = 0;
    for (uint32_t n = 1; n <= 1500; n += 7) {
        void* p = StringArena::Alloc(n);
        ASSERT_TRUE(StringArena::InRegion(p));
        std::memset(p, 0x5A, n);
        sizes += TlsfPool::BlockSize(p);
        blocks.push_back(p);
    }
    EXPECT_EQ(StringArena::GetUsedBytes(), before + sizes);
    uint32_t whileParked = 0;
    std::thread releaser([&blocks, &whileParked] {
        for (void* p : blocks)
            StringArena::Free(p);
        whileParked = StringArena::GetUsedBytes();
    });
    releaser.join();
    EXPECT_EQ(whileParked, before);
    EXPECT_EQ(StringArena::GetUsedBytes(), before);
    std::thread taker([] {
        std::vector<void*> again;
        for (uint32_t n = 1; n <= 1500; n += 7) {
            again.push_back(StringArena::Alloc(n));
            std::memset(again.back(), 0xA5, n);
        }
        for (void* p : again)
            StringArena::Free(p);
    });
    taker.join();
    EXPECT_EQ(StringArena::GetUsedBytes(), before);
}

// Accounting: the pool's overhead at the start, block size + 16 per live block.
TEST(FixedRangeHeap, Accounting) {
    const uint32_t bytes = 5 * 1024 * 1024;
    uint8_t* block = static_cast<uint8_t*>(GlobalHeap::Alloc(bytes, 32));
    FixedRangeHeap heap;
    EXPECT_EQ(heap.Alloc(10), nullptr); // empty until initialised
    ASSERT_TRUE(heap.Init(-1, block, block + bytes));
    EXPECT_EQ(heap.GetUsedBytes(), 6000);
    EXPECT_NEAR(heap.GetFillRatio(), 6000.0 / bytes, 1e-6);

    void* a = heap.Alloc(100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(heap.GetUsedBytes(), 6000 + 104 + 16);
    EXPECT_TRUE(heap.Contains(a));
    EXPECT_EQ(heap.GetBlockSize(a), 104u);

    void* b = heap.Memalign(256, 50);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 256, 0u);
    EXPECT_EQ(heap.GetUsedBytes(), 6000 + 120 + 56 + 16);

    void* c = heap.Realloc(a, 1000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(heap.GetUsedBytes(), 6000 + 1000 + 16 + 72);
    // A failed reallocation changes nothing and keeps the block.
    EXPECT_EQ(heap.Realloc(c, bytes), nullptr);
    EXPECT_EQ(heap.GetUsedBytes(), 6000 + 1016 + 72);
    // Reallocating to 0 frees.
    EXPECT_EQ(heap.Realloc(c, 0), nullptr);
    EXPECT_EQ(heap.GetUsedBytes(), 6000 + 72);
    heap.Free(b);
    heap.Free(nullptr);
    EXPECT_EQ(heap.GetUsedBytes(), 6000);

    struct Case {
        ptrdiff_t offset;
        bool inside;
    };
    const Case cases[] = {{-1, false},
                          {0, true},
                          {static_cast<ptrdiff_t>(bytes) - 1, true},
                          {static_cast<ptrdiff_t>(bytes), false}};
    for (const Case& k : cases)
        EXPECT_EQ(heap.Contains(block + k.offset), k.inside) << k.offset;
    GlobalHeap::Free(block);
}

// A range too small for a pool leaves the heap empty; every request then fails cleanly.
TEST(FixedRangeHeap, TooSmallRange) {
    uint8_t* block = static_cast<uint8_t*>(GlobalHeap::Alloc(4096, 32));
    FixedRangeHeap heap;
    EXPECT_FALSE(heap.Init(-1, block, block + 4096));
    EXPECT_EQ(heap.Alloc(8), nullptr);
    EXPECT_EQ(heap.Realloc(nullptr, 8), nullptr);
    EXPECT_FALSE(heap.Contains(block));
    GlobalHeap::Free(block);
}

// Exhausting a range fails with null; nothing comes from outside it.
TEST(FixedRangeHeap, ExhaustionStaysInside) {
    const uint32_t bytes = 64 * 1024;
    uint8_t* block = static_cast<uint8_t*>(GlobalHeap::Alloc(bytes, 32));
    FixedRangeHeap heap;
    ASSERT_TRUE(heap.Init(-1, block, block + bytes));
    std::vector<void*> blocks;
    for (;;) {
        void* p = heap.Alloc(1000);
        if (!p)
            break;
        EXPECT_TRUE(heap.Contains(p));
        blocks.push_back(p);
    }
    EXPECT_GT(blocks.size(), 50u);
    EXPECT_GT(heap.GetFillRatio(), 0.9f);
    for (void* p : blocks)
        heap.Free(p);
    EXPECT_EQ(heap.GetUsedBytes(), 6000);
    GlobalHeap::Free(block);
}

// A heap with bins: a small block given back serves the next request of its size at once and is out of
// the count meanwhile; a request the pool cannot serve gives the binned blocks back and succeeds where a
// heap without bins would.
TEST(FixedRangeHeap, BinnedBlocksServeTheirSizeAndGoBackWhenRoomRunsOut) {
    const uint32_t bytes = 64 * 1024;
    uint8_t* block = static_cast<uint8_t*>(GlobalHeap::Alloc(bytes, 32));
    FixedRangeHeap heap;
    ASSERT_TRUE(heap.Init(-1, block, block + bytes, FixedRangeHeap::FreedBlocks::kBinned));
    void* const a = heap.Alloc(40);
    void* const b = heap.Alloc(41); // a 48-byte block
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(heap.GetUsedBytes(), 6000 + 40 + 16 + 48 + 16);
    heap.Free(a);
    EXPECT_EQ(heap.GetUsedBytes(), 6000 + 48 + 16);
    void* const other = heap.Alloc(48); // another size: not the binned block
    EXPECT_NE(other, a);
    heap.Free(other);
    void* const again = heap.Alloc(33); // rounds to the binned 40
    EXPECT_EQ(again, a);
    EXPECT_EQ(heap.GetBlockSize(again), 40u);
    EXPECT_EQ(heap.GetUsedBytes(), 6000 + 40 + 16 + 48 + 16);
    // A request takes a binned block up to 24 bytes larger than it asks, and is counted by that block.
    heap.Free(b);
    void* const larger = heap.Alloc(25); // a 32-byte request: the 48-byte block
    EXPECT_EQ(larger, b);
    EXPECT_EQ(heap.GetBlockSize(larger), 48u);
    EXPECT_EQ(heap.GetUsedBytes(), 6000 + 40 + 16 + 48 + 16);
    heap.Free(again);
    heap.Free(larger);
    EXPECT_EQ(heap.GetUsedBytes(), 6000);
    void* const big = heap.Alloc(100); // a 104-byte block
    heap.Free(big);
    void* const smaller = heap.Alloc(72); // takes 72 to 96 bytes: not the 104-byte block
    ASSERT_NE(smaller, nullptr);
    EXPECT_NE(smaller, big);
    EXPECT_EQ(heap.GetBlockSize(smaller), 72u);
    heap.Free(smaller);
    EXPECT_EQ(heap.GetUsedBytes(), 6000);

    // Fill the range with small blocks, give them all back (binned up to the limit), then ask for one
    // block larger than any stretch left between them.
    std::vector<void*> small;
    while (void* p = heap.Alloc(200))
        small.push_back(p);
    EXPECT_GT(small.size(), 250u);
    for (void* p : small)
        heap.Free(p);
    EXPECT_EQ(heap.GetUsedBytes(), 6000);
    void* const large = heap.Alloc(40000);
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(heap.Contains(large));
    EXPECT_EQ(heap.GetUsedBytes(), 6000 + 40000 + 16);
    heap.Free(large);
    EXPECT_EQ(heap.GetUsedBytes(), 6000);
    GlobalHeap::Free(block);
}

TEST(ScriptHeap, CreateServeDestroy) {
    const int32_t heapBefore = GlobalHeap::GetUsedBytes();
    ASSERT_TRUE(ScriptHeap::Create());
    ASSERT_TRUE(ScriptHeap::Create()); // a second call changes nothing
    EXPECT_GT(GlobalHeap::GetUsedBytes(), heapBefore + static_cast<int32_t>(ScriptHeap::kBytes));
    EXPECT_EQ(ScriptHeap::GetUsedBytes(), 6000);
    void* p = ScriptHeap::Alloc(300);
    EXPECT_TRUE(ScriptHeap::Contains(p));
    EXPECT_EQ(ScriptHeap::GetBlockSize(p), 304u);
    EXPECT_NEAR(ScriptHeap::GetFillRatio(), (6000.0 + 320.0) / ScriptHeap::kBytes, 1e-6);
    ScriptHeap::Free(p);
    ScriptHeap::Destroy();
    EXPECT_FALSE(ScriptHeap::IsCreated());
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), heapBefore);
    EXPECT_EQ(ScriptHeap::Alloc(10), nullptr);
}
