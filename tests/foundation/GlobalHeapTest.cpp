// The global heap: block headers and alignment, accounting, reallocation, budget and clean failure.
#include "foundation/GlobalHeap.h"
#include "platform/Heap.h"
#include "tests/support/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace {

struct RawHeader {
    void* mpRaw;
    uint32_t mAlignment;
    uint32_t mRawSize;
    uint32_t mReserved;
    uint32_t mMagic;
};

RawHeader HeaderOf(const void* p) {
    RawHeader h;
    std::memcpy(&h, static_cast<const uint8_t*>(p) - GlobalHeap::kHeaderSize, sizeof(h));
    return h;
}

// Restores the heap's test hooks whatever the test does.
struct HookReset {
    ~HookReset() {
        GlobalHeap::SetRefusalThresholdForTest(0);
        GlobalHeap::SetPhysicalMemoryForTest(0);
    }
};

} // namespace

// A wrong threshold or clamp in the budget rule gives the object cache the wrong memory target.
TEST(GlobalHeap, BudgetFollowsPhysicalMemory) {
    HookReset reset;
    const uint64_t MB = 1ull << 20;
    struct Case {
        uint64_t physical;
        uint32_t budget;
    };
    const Case cases[] = {
        {768 * MB, 512 * MB},  {1024 * MB - 1, 512 * MB}, {1280 * MB, 512 * MB},  {1536 * MB, 512 * MB},
        {1792 * MB, 768 * MB}, {2048 * MB, 1024 * MB},    {3072 * MB, 1024 * MB}, {8192 * MB, 1024 * MB},
    };
    for (const Case& c : cases) {
        GlobalHeap::SetPhysicalMemoryForTest(c.physical);
        EXPECT_EQ(GlobalHeap::GetBudget(), c.budget) << c.physical / MB << " MB";
    }
}

// Each block sits at the aligned position above a header that names its raw block; overflowing the
// padding or misplacing the header would corrupt neighbours or lose the raw block at release.
TEST(GlobalHeap, BlocksAreAlignedAboveTheirHeader) {
    const uint32_t alignments[] = {4, 8, 16, 32, 64, 256, 4096};
    const uint32_t sizes[] = {0, 1, 7, 100, 5000};
    for (const uint32_t alignment : alignments) {
        for (const uint32_t bytes : sizes) {
            uint8_t* p = static_cast<uint8_t*>(GlobalHeap::Alloc(bytes, alignment));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
            const RawHeader h = HeaderOf(p);
            const uint8_t* raw = static_cast<const uint8_t*>(h.mpRaw);
            EXPECT_GE(p - raw, static_cast<ptrdiff_t>(GlobalHeap::kHeaderSize));
            EXPECT_LE(p - raw, static_cast<ptrdiff_t>(alignment + GlobalHeap::kHeaderSize - 1));
            EXPECT_EQ(h.mAlignment, alignment);
            EXPECT_EQ(h.mRawSize, bytes + alignment + GlobalHeap::kHeaderSize - 1);
            EXPECT_EQ(h.mMagic, GlobalHeap::kMagic);
            std::memset(p, 0xAB, bytes);
            GlobalHeap::Free(p);
        }
    }
}

// Zero-byte requests are still distinct live blocks; an alignment that is no power of two is refused.
TEST(GlobalHeap, ZeroBytesAndBadAlignment) {
    void* a = GlobalHeap::Alloc(0, 4);
    void* b = GlobalHeap::Alloc(0, 4);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    GlobalHeap::Free(a);
    GlobalHeap::Free(b);
    EXPECT_EQ(GlobalHeap::Alloc(10, 24), nullptr);
    EXPECT_EQ(GlobalHeap::GetBlockSize(nullptr), 0u);
    GlobalHeap::Free(nullptr);
}

// The count must rise by exactly each block's measure and fall back when the blocks go.
TEST(GlobalHeap, UsedBytesBalance) {
    std::vector<void*> blocks;
    blocks.reserve(64); // the vector's own storage comes from the same heap
    const int32_t start = GlobalHeap::GetUsedBytes();
    int64_t expected = start;
    for (uint32_t i = 0; i < 64; ++i) {
        void* p = GlobalHeap::AllocTagged(-1, i * 37, 4u << (i % 5));
        ASSERT_NE(p, nullptr);
        const uint32_t measure = GlobalHeap::GetBlockSize(p);
        EXPECT_GE(measure, i * 37 + GlobalHeap::kHeaderSize);
        expected += measure;
        blocks.push_back(p);
    }
    const int32_t afterAlloc = GlobalHeap::GetUsedBytes();
    EXPECT_EQ(afterAlloc, expected);
    for (void* p : blocks)
        GlobalHeap::Free(p);
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), start);
}

// Every request the calling thread makes is counted: a block, a grown block (a new block through a
// null pointer counts once), an object through new; releasing counts nothing, and another thread's
// requests are its own.
TEST(GlobalHeap, RequestsAreCountedPerThread) {
    const uint64_t before = GlobalHeap::GetThreadRequestCount();
    void* const a = GlobalHeap::Alloc(40, 16);
    void* const b = GlobalHeap::Realloc(nullptr, 24);
    void* const c = GlobalHeap::Realloc(a, 4000);
    auto* const d = new int(3);
    EXPECT_EQ(GlobalHeap::GetThreadRequestCount() - before, 4u);
    delete d;
    GlobalHeap::Free(b);
    GlobalHeap::Free(c);
    EXPECT_EQ(GlobalHeap::GetThreadRequestCount() - before, 4u);
    uint64_t otherThread = 0;
    std::thread([&otherThread] {
        const uint64_t start = GlobalHeap::GetThreadRequestCount();
        GlobalHeap::Free(GlobalHeap::Alloc(8, 16));
        otherThread = GlobalHeap::GetThreadRequestCount() - start;
    }).join();
    EXPECT_EQ(otherThread, 1u);
}

// Reallocation keeps the block's alignment and bytes, also when the aligned position moves inside a
// new raw block, and keeps the count exact.
TEST(GlobalHeap, ReallocKeepsAlignmentAndBytes) {
    const int32_t start = GlobalHeap::GetUsedBytes();
    for (const uint32_t alignment : {4u, 32u, 64u, 256u}) {
        uint32_t size = 8;
        uint8_t* p = static_cast<uint8_t*>(GlobalHeap::Alloc(size, alignment));
        ASSERT_NE(p, nullptr);
        for (uint32_t i = 0; i < size; ++i)
            p[i] = static_cast<uint8_t>(i * 7 + 1);
        const uint32_t steps[] = {24, 100, 3000, 70000, 50, 200000, 12, 9000};
        for (const uint32_t next : steps) {
            uint8_t* np = static_cast<uint8_t*>(GlobalHeap::Realloc(p, next));
            ASSERT_NE(np, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(np) % alignment, 0u);
            EXPECT_EQ(GlobalHeap::GetBlockAlignment(np), alignment);
            const uint32_t kept = size < next ? size : next;
            for (uint32_t i = 0; i < kept; ++i)
                ASSERT_EQ(np[i], static_cast<uint8_t>(i * 7 + 1)) << "byte " << i << " after " << next;
            for (uint32_t i = kept; i < next; ++i)
                np[i] = static_cast<uint8_t>(i * 7 + 1);
            p = np;
            size = next;
        }
        GlobalHeap::Free(p);
    }
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), start);

    // Null reallocates as a plain allocation with the default alignment.
    void* q = GlobalHeap::Realloc(nullptr, 10);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(GlobalHeap::GetBlockAlignment(q), GlobalHeap::kDefaultAlignment);
    GlobalHeap::Free(q);
}

// An exhausted heap answers null and changes nothing; the old block survives a failed reallocation.
TEST(GlobalHeap, RefusedRequestsFailCleanly) {
    HookReset reset;
    uint8_t* p = static_cast<uint8_t*>(GlobalHeap::Alloc(64, 16));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5A, 64);
    const int32_t before = GlobalHeap::GetUsedBytes();
    GlobalHeap::SetRefusalThresholdForTest(1 << 20);
    EXPECT_EQ(GlobalHeap::Alloc(2 << 20, 16), nullptr);
    EXPECT_EQ(GlobalHeap::Realloc(p, 2 << 20), nullptr);
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), before);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(p[i], 0x5A);
    // The engine's allocation operator: the throwing form throws, the nothrow form passes null on.
    char* volatile sink = nullptr;
    EXPECT_THROW(sink = new char[4 << 20], std::bad_alloc);
    sink = new (std::nothrow) char[4 << 20];
    EXPECT_EQ(sink, nullptr);
    delete[] sink;
    GlobalHeap::SetRefusalThresholdForTest(0);
    GlobalHeap::Free(p);
}

// The global allocation operators, aligned forms included, take their blocks from the global heap.
TEST(GlobalHeap, OperatorNewUsesTheHeap) {
    struct alignas(128) Wide {
        uint8_t mBytes[200];
    };
    const int32_t start = GlobalHeap::GetUsedBytes();
    int* one = new int(7);
    const uint32_t oneMeasure = GlobalHeap::GetBlockSize(one);
    const int32_t afterOne = GlobalHeap::GetUsedBytes();
    EXPECT_EQ(afterOne, start + static_cast<int32_t>(oneMeasure));
    EXPECT_EQ(GlobalHeap::GetBlockAlignment(one), GlobalHeap::kDefaultAlignment);
    Wide* wide = new Wide[3];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 128, 0u);
    EXPECT_EQ(GlobalHeap::GetBlockAlignment(wide), 128u);
    delete[] wide;
    delete one;
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), start);
}

TEST(GlobalHeap, PlainFunctionWrappers) {
    const int32_t start = GlobalHeap::GetUsedBytes();
    void* a = GlobalHeapAllocWrapper(40);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GlobalHeap::GetBlockAlignment(a), GlobalHeap::kDefaultAlignment);
    GlobalHeapFreeWrapper(a);
    void* b = GlobalHeap::Alloc(40, 8);
    GlobalHeapFreeCallback(b);
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), start);
}

// With the engine's own allocation operators in place, sanitizer builds rely on the heap to keep the
// padding around each block off limits; otherwise small overruns of engine buffers go unseen.
TEST(GlobalHeap, PaddingIsPoisonedInSanitizerBuilds) {
    if (!cvtest::kAddressSanitizerBuild)
        GTEST_SKIP() << "no address sanitizer in this build";
    struct Case {
        uint32_t bytes;
        uint32_t alignment;
    };
    const Case cases[] = {{5, 64}, {16, 16}, {100, 4}, {1, 256}};
    for (const Case& c : cases) {
        uint8_t* p = static_cast<uint8_t*>(GlobalHeap::Alloc(c.bytes, c.alignment));
        EXPECT_FALSE(platform::Heap::IsPoisoned(p + c.bytes - 1));
        EXPECT_TRUE(platform::Heap::IsPoisoned(p + c.bytes)) << c.bytes << "/" << c.alignment;
        const uint8_t* raw = static_cast<const uint8_t*>(HeaderOf(p).mpRaw);
        if (p - raw > static_cast<ptrdiff_t>(GlobalHeap::kHeaderSize)) {
            EXPECT_TRUE(platform::Heap::IsPoisoned(raw));
        }
        uint8_t* q = static_cast<uint8_t*>(GlobalHeap::Realloc(p, c.bytes + 40));
        EXPECT_FALSE(platform::Heap::IsPoisoned(q + c.bytes + 39));
        EXPECT_TRUE(platform::Heap::IsPoisoned(q + c.bytes + 40));
        GlobalHeap::Free(q);
    }
}
