// Size-class pools: the pool table, size lookup, chunk growth and release, free-block words, failures.
#include "foundation/GlobalHeap.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/SizeClassPool.h"
#include "platform/Heap.h"
#include "tests/support/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

// A wrong comparison or list order would hand out blocks too small for the request; sizes at both ends
// of int must not index past the size table.
TEST(SizeClassPool, FindForSizeBoundaries) {
    struct Case {
        int bytes;
        const char* pool;
    };
    const Case cases[] = {
        {-4, "Block8"},  {0, "Block8"},     {1, "Block8"},      {8, "Block8"},       {9, "Block12"},
        {12, "Block12"}, {13, "Block16"},   {20, "Block20"},    {21, "Block32"},     {33, "Block56"},
        {57, "Block96"}, {97, "Block192"},  {193, "Block384"},  {385, "Block768"},   {768, "Block768"},
        {769, nullptr},  {100000, nullptr}, {INT_MAX, nullptr}, {INT_MIN, "Block8"},
    };
    for (const Case& c : cases) {
        SizeClassPool* expected = c.pool ? SizeClassPool::FindByName(c.pool) : nullptr;
        if (c.pool) {
            ASSERT_NE(expected, nullptr) << c.pool;
        }
        EXPECT_EQ(SizeClassPool::FindForSize(c.bytes), expected) << c.bytes;
    }
}

// A pool made at run time joins the size list with whatever element size it has: look-ups by size find
// it exactly where a walk of the list would (after pools of its size already there), and no longer once
// it is gone.
TEST(SizeClassPool, FindForSizeSeesPoolsJoiningTheSizeList) {
    SizeClassPool* const block12 = SizeClassPool::FindByName("Block12");
    SizeClassPool* const block20 = SizeClassPool::FindByName("Block20");
    {
        SizeClassPool odd(true, "odd", 10, 4, 4, -2);
        SizeClassPool twelve(true, "twelve", 12, 4, 4, -2);
        SizeClassPool seventeen(true, "seventeen", 17, 4, 4, -2);
        const struct {
            int bytes;
            SizeClassPool* pool;
        } cases[] = {{8, SizeClassPool::FindByName("Block8")},
                     {9, &odd},
                     {10, &odd},
                     {11, block12},
                     {12, block12},
                     {13, SizeClassPool::FindByName("Block16")},
                     {17, &seventeen},
                     {18, block20}};
        for (const auto& c : cases)
            EXPECT_EQ(SizeClassPool::FindForSize(c.bytes), c.pool) << c.bytes;
    }
    EXPECT_EQ(SizeClassPool::FindForSize(9), block12);
    EXPECT_EQ(SizeClassPool::FindForSize(17), block20);
}

// Typed pools are found by their table name with their table figures; unknown names find nothing.
TEST(SizeClassPool, TableRows) {
    struct Case {
        const char* name;
        int element;
        int first;
        int growth;
        int tag;
    };
    const Case cases[] = {
        {"Block8", 8, 256, 128, -2},
        {"Block12", 12, 24576, 4096, -2},
        {"Block768", 768, 32, 16, -2},
        {"FunctionBase", kFunctionBasePoolElementBytes, 32768, 8192, -2},
        {"Agent", kAgentPoolElementBytes, 1024, 256, -3},
        {"HandleObjectInfo", kHandleObjectInfoPoolElementBytes, 8192, 1024, -2},
        {"LightInstance", kLightInstancePoolElementBytes, 32, 64, -3},
        {"PropertySet::KeyInfo", kPropertyKeyInfoPoolElementBytes, 32768, 4096, -2},
        {"RenderObject_Mesh", kRenderObjectMeshPoolElementBytes, 1024, 64, -2},
        {"Node", kNodePoolElementBytes, 2048, 512, -3},
        {"WeakPointerSlot", kWeakPointerSlotPoolElementBytes, 512, 256, -2},
    };
    for (const Case& c : cases) {
        const SizeClassPool* pool = SizeClassPool::FindByName(c.name);
        ASSERT_NE(pool, nullptr) << c.name;
        EXPECT_EQ(pool->GetElementSize(), c.element) << c.name;
        EXPECT_EQ(pool->GetFirstChunk(), c.first) << c.name;
        EXPECT_EQ(pool->GetGrowthChunk(), c.growth) << c.name;
        EXPECT_EQ(pool->GetHeapTag(), c.tag) << c.name;
    }
    EXPECT_EQ(SizeClassPool::FindByName("Block1024"), nullptr);
    EXPECT_EQ(SizeClassPool::FindByName("propertyset"), nullptr);
    EXPECT_EQ(SizeClassPool::FindByName(nullptr), nullptr);
}

// When the first chunk is used up, the pool adds a growth chunk at the head and serves from it.
TEST(SizeClassPool, GrowsByHeadChunk) {
    SizeClassPool pool(false, "Block768", 768, 32, 16, -2);
    std::vector<void*> blocks;
    for (int i = 0; i < 32; ++i)
        blocks.push_back(pool.Alloc(768, "test"));
    EXPECT_EQ(pool.GetChunkCount(), 1);
    EXPECT_EQ(pool.TotalBytes(), 32 * 768);
    void* third3 = pool.Alloc(768, "test");
    ASSERT_NE(third3, nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 2);
    const BlockPool* head = pool.GetHeadChunk();
    EXPECT_EQ(head->GetBlockCount(), 16);
    EXPECT_EQ(head->GetFreeCount(), 15);
    EXPECT_TRUE(head->Contains(third3));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(third3) % 32, 0u);
    EXPECT_EQ(pool.TotalBytes(), 48 * 768);
    EXPECT_EQ(pool.UsedBytes(), 33 * 768);
    blocks.push_back(third3);
    for (void* p : blocks)
        EXPECT_TRUE(pool.Free(p));
    EXPECT_EQ(pool.UsedBytes(), 0);
}

// Only entirely free chunks go back, and never the head chunk, the initial chunk included.
TEST(SizeClassPool, ReleaseEmptyChunksKeepsTheHead) {
    SizeClassPool pool(false, "Block768", 768, 32, 16, -2);
    std::vector<void*> blocks;
    for (int i = 0; i < 32 + 16 * 3; ++i)
        blocks.push_back(pool.Alloc(768, "test"));
    ASSERT_EQ(pool.GetChunkCount(), 4);
    const BlockPool* newest = pool.GetHeadChunk();
    // One block still held in the second-newest chunk keeps that chunk alive.
    void* held = nullptr;
    for (void* p : blocks) {
        if (!held && newest->mpNext->Contains(p))
            held = p;
        else
            pool.Free(p);
    }
    ASSERT_NE(held, nullptr);
    SizeClassPool::ReleaseEmptyChunks();
    EXPECT_EQ(pool.GetChunkCount(), 2);
    EXPECT_EQ(pool.GetHeadChunk(), newest);
    EXPECT_EQ(pool.UsedBytes(), 768);
    pool.Free(held);
    SizeClassPool::ReleaseEmptyChunks();
    EXPECT_EQ(pool.GetChunkCount(), 1);
    EXPECT_EQ(pool.GetHeadChunk(), newest);
    EXPECT_EQ(pool.TotalBytes(), 16 * 768);
    EXPECT_EQ(pool.UsedBytes(), 0);
    // The pool still serves after losing its first chunk.
    void* again = pool.Alloc(1, "test");
    EXPECT_TRUE(newest->Contains(again));
    pool.Free(again);
}

// A handed-out block has 0 in word 1; a released one has the guard and links to the previous head.
TEST(SizeClassPool, FreeBlockWords) {
    for (const int size : {8, 12, 56}) {
        SizeClassPool pool(false, "words", size, 8, 8, -2);
        void* a = pool.Alloc(size, "test");
        void* b = pool.Alloc(size, "test");
        EXPECT_EQ(BlockPool::GetGuardWord(a), 0u);
        EXPECT_EQ(BlockPool::GetGuardWord(b), 0u);
        std::memset(a, 0xEE, size);
        ASSERT_TRUE(pool.Free(a));
        ASSERT_TRUE(pool.Free(b));
        const BlockPool* chunk = pool.GetHeadChunk();
        EXPECT_EQ(BlockPool::GetGuardWord(a), BlockPool::kFreeGuard);
        EXPECT_EQ(BlockPool::GetGuardWord(b), BlockPool::kFreeGuard);
        EXPECT_EQ(chunk->GetNextFree(b), a) << size;
        // Last in, first out.
        EXPECT_EQ(pool.Alloc(size, "test"), b);
        EXPECT_EQ(pool.Alloc(size, "test"), a);
    }
}

// A growing pool refuses foreign pointers and mid-block pointers without touching its lists; a fixed
// pool overflows to the global heap and takes those blocks back.
TEST(SizeClassPool, ForeignPointersAndOverflow) {
    SizeClassPool growing(false, "growing", 32, 4, 4, -2);
    void* foreign = GlobalHeap::Alloc(32, 16);
    void* mine = growing.Alloc(32, "test");
    EXPECT_FALSE(growing.Free(foreign));
    EXPECT_FALSE(growing.Free(static_cast<uint8_t*>(mine) + 4));
    EXPECT_EQ(growing.UsedBytes(), 32);
    EXPECT_TRUE(growing.Free(mine));
    GlobalHeap::Free(foreign);

    const int32_t start = GlobalHeap::GetUsedBytes();
    SizeClassPool fixed(false, "fixed", 24, 2, 0, -2);
    const int32_t afterBuild = GlobalHeap::GetUsedBytes();
    void* a = fixed.Alloc(24, "test");
    void* b = fixed.Alloc(24, "test");
    void* c = fixed.Alloc(24, "test");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(fixed.GetHeadChunk()->Contains(c));
    EXPECT_EQ(fixed.GetChunkCount(), 1);
    EXPECT_GT(GlobalHeap::GetUsedBytes(), afterBuild);
    EXPECT_TRUE(fixed.Free(c));
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), afterBuild);
    fixed.Free(a);
    fixed.Free(b);
    EXPECT_GT(afterBuild, start);
}

// Releasing a chunk puts back every block still in use, counted by the guard word.
TEST(SizeClassPool, FreeAllBlocksCountsUsedBlocks) {
    BlockPool chunk(16, -2);
    ASSERT_TRUE(chunk.Init(5));
    chunk.Pop();
    chunk.Pop();
    chunk.Pop();
    EXPECT_EQ(chunk.GetFreeCount(), 2);
    EXPECT_EQ(chunk.FreeAllBlocks(), 3);
    EXPECT_EQ(chunk.GetFreeCount(), 5);
    chunk.Release();
    EXPECT_EQ(chunk.GetBlockCount(), 0);
}

// When the heap cannot give a growth chunk the allocation fails and the pool stays as it was.
TEST(SizeClassPool, GrowthFailureLeavesPoolUnchanged) {
    SizeClassPool pool(false, "Block768", 768, 2, 16, -2);
    void* a = pool.Alloc(768, "test");
    void* b = pool.Alloc(768, "test");
    GlobalHeap::SetRefusalThresholdForTest(768 * 8);
    EXPECT_EQ(pool.Alloc(768, "test"), nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 1);
    EXPECT_EQ(pool.TotalBytes(), 2 * 768);
    GlobalHeap::SetRefusalThresholdForTest(0);
    void* c = pool.Alloc(768, "test");
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 2);
    pool.Free(a);
    pool.Free(b);
    pool.Free(c);
}

// Destroying a pool hands every chunk back to the global heap.
TEST(SizeClassPool, DestructionReleasesChunks) {
    const int32_t start = GlobalHeap::GetUsedBytes();
    {
        SizeClassPool pool(false, "temp", 40, 100, 50, -2);
        for (int i = 0; i < 260; ++i)
            pool.Alloc(40, "test");
        EXPECT_EQ(pool.GetChunkCount(), 5);
    }
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), start);
}

// A request larger than the element (a class that outgrew its pool) is refused instead of overrunning.
TEST(SizeClassPool, OversizedRequestRefused) {
    SizeClassPool pool(false, "small", 16, 4, 4, -2);
    EXPECT_EQ(pool.Alloc(17, "TooBig"), nullptr);
    EXPECT_EQ(pool.UsedBytes(), 0);
    void* p = pool.Alloc(16, "Fits");
    EXPECT_NE(p, nullptr);
    pool.Free(p);
}

// Sanitizer builds keep a free block off limits past its two free-list words, so that a use after
// release is caught although the memory stays with the pool; handing the block out opens it again.
TEST(SizeClassPool, FreeBlocksArePoisonedInSanitizerBuilds) {
    if (!cvtest::kAddressSanitizerBuild)
        GTEST_SKIP() << "no address sanitizer in this build";
    for (const int size : {16, 56, 120}) {
        SizeClassPool pool(false, "poisoned", size, 4, 4, -2);
        uint8_t* a = static_cast<uint8_t*>(pool.Alloc(size, "test"));
        const uint8_t* untouched = a + 2 * size; // a block of the chunk never handed out
        EXPECT_FALSE(platform::Heap::IsPoisoned(a + size - 1)) << size;
        EXPECT_TRUE(platform::Heap::IsPoisoned(untouched + 8)) << size;
        EXPECT_FALSE(platform::Heap::IsPoisoned(untouched + 7)) << size;
        ASSERT_TRUE(pool.Free(a));
        EXPECT_FALSE(platform::Heap::IsPoisoned(a + 7)) << size; // the link and the guard
        EXPECT_TRUE(platform::Heap::IsPoisoned(a + 8)) << size;
        EXPECT_TRUE(platform::Heap::IsPoisoned(a + size - 1)) << size;
        ASSERT_EQ(pool.Alloc(size, "test"), a);
        EXPECT_FALSE(platform::Heap::IsPoisoned(a + 8)) << size;
        EXPECT_FALSE(platform::Heap::IsPoisoned(a + size - 1)) << size;
        pool.Free(a);
    }
}

// A pool that asks for page-aligned chunks gets them only where the slack stays a fraction of the chunk:
// a chunk smaller than two pages keeps the ordinary alignment.
TEST(SizeClassPool, PageAlignmentOnlyForChunksOfTwoPagesOrMore) {
    constexpr uint32_t kPage = 4096;
    struct Case {
        int elementSize;
        int blocks;
        uint32_t alignment;
    };
    const Case cases[] = {
        {8, 128, BlockPool::kStorageAlignment},  // 1 KB
        {64, 127, BlockPool::kStorageAlignment}, // just under two pages
        {64, 128, kPage},                        // two pages
        {768, 16, kPage},                        // 12 KB
    };
    for (const Case& c : cases) {
        BlockPool chunk(c.elementSize, GlobalHeap::kTagData, kPage);
        ASSERT_TRUE(chunk.Init(c.blocks));
        EXPECT_EQ(GlobalHeap::GetBlockAlignment(chunk.GetStorage()), c.alignment)
            << c.elementSize << " x " << c.blocks;
        chunk.Release();
    }
}
