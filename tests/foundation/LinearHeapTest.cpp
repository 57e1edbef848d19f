// Linear heaps: bump allocation with alignment, pages, and object destruction order.
#include "foundation/GlobalHeap.h"
#include "foundation/LinearHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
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

// A small request goes back to the first older page with room for it, past pages that are full, and a
// request larger than every older page's room still takes the first page in list order that fits.
TEST(LinearHeap, SmallRequestsFillOlderPagesFirst) {
    LinearHeap heap(1024, 0);
    uint8_t* const a = static_cast<uint8_t*>(heap.Alloc(1000, 4));
    LinearHeap::Page* const pageA = heap.GetFirstPage();
    uint8_t* const b = static_cast<uint8_t*>(heap.Alloc(1000, 4));
    LinearHeap::Page* const pageB = heap.GetFirstPage();
    EXPECT_EQ(a, pageA->Data());
    EXPECT_EQ(b, pageB->Data());
    // 24 bytes left in each: 30 fits neither, so a third page becomes the head.
    uint8_t* const c = static_cast<uint8_t*>(heap.Alloc(30, 4));
    LinearHeap::Page* const pageC = heap.GetFirstPage();
    EXPECT_EQ(heap.GetPageCount(), 3);
    EXPECT_EQ(c, pageC->Data());
    EXPECT_EQ(heap.Alloc(960, 4), pageC->Data() + 32); // 32 bytes left in the head
    EXPECT_EQ(heap.Alloc(28, 4), pageC->Data() + 992); // the head still fits it: 4 left
    EXPECT_EQ(heap.Alloc(20, 4), pageB->Data() + 1000);
    EXPECT_EQ(heap.Alloc(4, 4), pageC->Data() + 1020);
    EXPECT_EQ(heap.Alloc(4, 4), pageB->Data() + 1020);
    EXPECT_EQ(heap.Alloc(4, 4), pageA->Data() + 1000);
    EXPECT_EQ(heap.Alloc(20, 4), pageA->Data() + 1004);
    EXPECT_EQ(heap.GetPageCount(), 3);
    // After a reset the head serves first again, then the older pages in list order.
    heap.Reset();
    EXPECT_EQ(heap.Alloc(1000, 4), pageC->Data());
    EXPECT_EQ(heap.Alloc(1000, 4), pageB->Data());
    EXPECT_EQ(heap.Alloc(16, 4), pageC->Data() + 1000);
    EXPECT_EQ(heap.Alloc(1000, 4), pageA->Data());
    EXPECT_EQ(heap.GetPageCount(), 3);
}

// Mixed sizes and alignments over many frames land exactly where a walk of every page header from the
// head finds the first fit, a new page becoming the head only when none fits.
TEST(LinearHeap, MatchesAFirstFitWalkOverManyFrames) {
    LinearHeap heap(4096, 0);
    std::mt19937 random(131);
    const uint32_t sizes[] = {0, 1, 4, 16, 28, 104, 196, 1920, 3000, 5000};
    const uint32_t alignments[] = {1, 4, 8, 16, 32, 64};
    for (int frame = 0; frame < 40; ++frame) {
        const int requests = 20 + int(random() % 200);
        for (int i = 0; i < requests; ++i) {
            const uint32_t bytes = sizes[random() % std::size(sizes)];
            const uint32_t alignment = alignments[random() % std::size(alignments)];
            uint8_t* expected = nullptr;
            for (LinearHeap::Page* page = heap.GetFirstPage(); page && !expected; page = page->mpNext) {
                const uintptr_t data = reinterpret_cast<uintptr_t>(page->Data());
                const uintptr_t start = (data + page->mUsedBytes + alignment - 1) & ~uintptr_t(alignment - 1);
                if (start - data + bytes <= page->mUsableBytes)
                    expected = reinterpret_cast<uint8_t*>(start);
            }
            const int pages = heap.GetPageCount();
            uint8_t* const got = static_cast<uint8_t*>(heap.Alloc(bytes, alignment));
            ASSERT_NE(got, nullptr);
            if (expected) {
                ASSERT_EQ(got, expected) << "frame " << frame << ", request " << i;
                ASSERT_EQ(heap.GetPageCount(), pages);
            } else {
                ASSERT_EQ(heap.GetPageCount(), pages + 1) << "frame " << frame << ", request " << i;
                ASSERT_GE(got, heap.GetFirstPage()->Data());
                ASSERT_LE(got + bytes, heap.GetFirstPage()->Data() + heap.GetFirstPage()->mUsableBytes);
            }
        }
        heap.Reset();
    }
    EXPECT_GT(heap.GetPageCount(), 8); // the page table grew past its first size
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

// When the table of pages cannot grow, or a page cannot be had, the request fails and leaves the heap as
// it was: the same pages in the same order, nothing taken from the global heap, and every page serving
// again after a reset.
TEST(LinearHeap, TableGrowthFailureLeavesTheHeapWhole) {
    const int32_t start = GlobalHeap::GetUsedBytes();
    {
        // Pages of 16 bytes take 103 raw bytes each; a table of 8 pages 127, of 16 pages 223.
        LinearHeap heap(16, 0);
        std::vector<uint8_t*> pages;
        for (int i = 0; i < 7; ++i) {
            ASSERT_NE(heap.Alloc(16, 4), nullptr);
            pages.push_back(heap.GetFirstPage()->Data());
        }
        GlobalHeap::SetRefusalThresholdForTest(200);
        EXPECT_EQ(heap.Alloc(300, 4), nullptr); // the table has room, the page of 300 bytes is refused
        EXPECT_EQ(heap.GetPageCount(), 7);
        ASSERT_NE(heap.Alloc(16, 4), nullptr); // an eighth page still fits the table
        pages.push_back(heap.GetFirstPage()->Data());
        const int32_t full = GlobalHeap::GetUsedBytes();
        EXPECT_EQ(heap.Alloc(16, 4), nullptr); // a ninth page needs a table of 16
        EXPECT_EQ(heap.Alloc(4, 1), nullptr);
        GlobalHeap::SetRefusalThresholdForTest(0);
        EXPECT_EQ(heap.GetPageCount(), 8);
        EXPECT_EQ(heap.GetTotalBytes(), 128);
        EXPECT_EQ(GlobalHeap::GetUsedBytes(), full);
        heap.Reset();
        // Newest first, each page whole again.
        for (int i = 7; i >= 0; --i)
            EXPECT_EQ(heap.Alloc(16, 4), pages[size_t(i)]) << i;
        uint8_t* const ninth = static_cast<uint8_t*>(heap.Alloc(16, 4));
        ASSERT_NE(ninth, nullptr);
        EXPECT_EQ(ninth, heap.GetFirstPage()->Data());
        EXPECT_EQ(heap.GetPageCount(), 9);
        heap.Reset();
        EXPECT_EQ(heap.Alloc(12, 4), ninth);
        EXPECT_EQ(heap.Alloc(8, 4), pages[7]);
        EXPECT_EQ(heap.Alloc(4, 4), ninth + 12);
    }
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), start);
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
