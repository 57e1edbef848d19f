// Linear heaps: bump allocation with alignment, pages, and object destruction order.
#include "foundation/GlobalHeap.h"
#include "foundation/LinearHeap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct LoggedDestruction {
    LoggedDestruction(std::vector<int>* log, int id) : mpLog(log), mId(id) {}
    ~LoggedDestruction() { mpLog->push_back(mId); }
    std::vector<int>* mpLog;
    int mId;
};

} // namespace

// The offset rounds up to the alignment within the page; used bytes end after the request.
TEST(LinearHeap, AlignmentWithinPage) {
    LinearHeap heap(4096, 1);
    uint8_t* first = static_cast<uint8_t*>(heap.Alloc(13, 1));
    ASSERT_NE(first, nullptr);
    LinearHeap::Page* page = heap.GetFirstPage();
    EXPECT_EQ(first, reinterpret_cast<uint8_t*>(page) + 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page) % 32, 0u);
    uint8_t* second = static_cast<uint8_t*>(heap.Alloc(10, 8));
    EXPECT_EQ(second, reinterpret_cast<uint8_t*>(page) + 32 + 16);
    EXPECT_EQ(page->mUsedBytes, 26u);
    // Alignments beyond the page's own 32 still hold.
    uint8_t* wide = static_cast<uint8_t*>(heap.Alloc(8, 256));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 256, 0u);
    EXPECT_EQ(heap.GetPageCount(), 1);
}

// A request that fits no page gets a page of its own size when larger than the page size.
TEST(LinearHeap, PagesGrowAndFreeAll) {
    const int32_t start = GlobalHeap::GetUsedBytes();
    {
        LinearHeap heap(1024, -2);
        heap.Alloc(1000, 4);
        heap.Alloc(1000, 4);
        EXPECT_EQ(heap.GetPageCount(), 2);
        uint8_t* big = static_cast<uint8_t*>(heap.Alloc(5000, 4));
        EXPECT_EQ(heap.GetPageCount(), 3);
        EXPECT_EQ(heap.GetFirstPage()->mUsableBytes, 5000u);
        EXPECT_EQ(heap.GetTotalBytes(), 1024 + 1024 + 5000);
        big[4999] = 1;
        // A small request still finds room in an older page.
        heap.Alloc(16, 4);
        EXPECT_EQ(heap.GetPageCount(), 3);
        heap.FreeAll();
        EXPECT_EQ(heap.GetPageCount(), 0);
        EXPECT_EQ(heap.GetTotalBytes(), 0);
        EXPECT_EQ(GlobalHeap::GetUsedBytes(), start);
        heap.Alloc(10, 4);
    }
    // The destructor frees what is left.
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), start);
}

// Reset destroys the placed objects newest first and keeps the pages, which serve again from the start.
TEST(LinearHeap, ResetDestroysNewestFirstAndReusesPages) {
    std::vector<int> log;
    LinearHeap heap(512, 0);
    for (int i = 0; i < 5; ++i) {
        LoggedDestruction* t = heap.New<LoggedDestruction>(&log, i);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->mId, i);
    }
    heap.Alloc(500, 4); // forces a second page
    EXPECT_EQ(heap.GetObjectCount(), 5);
    EXPECT_EQ(heap.GetPageCount(), 2);
    heap.Reset();
    EXPECT_EQ(log, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(heap.GetObjectCount(), 0);
    EXPECT_EQ(heap.GetPageCount(), 2);
    // The head page (the newest) fits first.
    void* p = heap.Alloc(8, 8);
    EXPECT_EQ(p, heap.GetFirstPage()->Data());
    log.clear();
    heap.New<LoggedDestruction>(&log, 9);
    heap.DestroyObjects();
    EXPECT_EQ(log, (std::vector<int>{9}));
    EXPECT_EQ(heap.GetPageCount(), 2);
}

// An exhausted global heap fails the allocation cleanly.
TEST(LinearHeap, PageFailure) {
    LinearHeap heap(1 << 20, 0);
    GlobalHeap::SetRefusalThresholdForTest(1 << 19);
    EXPECT_EQ(heap.Alloc(10, 4), nullptr);
    std::vector<int> log;
    EXPECT_EQ(heap.New<LoggedDestruction>(&log, 1), nullptr);
    GlobalHeap::SetRefusalThresholdForTest(0);
    EXPECT_EQ(heap.GetPageCount(), 0);
    EXPECT_NE(heap.Alloc(10, 4), nullptr);
}

// The engine's three linear heaps carry their page sizes and tags, and each is one object.
TEST(LinearHeap, EngineHeaps) {
    struct Case {
        LinearHeap& heap;
        uint32_t pageSize;
        int tag;
    };
    const Case cases[] = {
        {LinearHeap::GetTypeRegistryHeap(), 4096, 1},
        {LinearHeap::GetMeshLoadingHeap(), 524288, -2},
        {LinearHeap::GetFrameRenderingHeap(), 131072, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.heap.GetPageSize(), c.pageSize);
        EXPECT_EQ(c.heap.GetHeapTag(), c.tag);
    }
    EXPECT_EQ(&LinearHeap::GetMeshLoadingHeap(), &cases[1].heap);
}
