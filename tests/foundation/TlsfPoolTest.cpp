// TLSF pools: creation limits, request rounding, merging, reallocation and aligned allocation.
#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"
#include "foundation/TlsfPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A block of engine memory to lay a pool over, released at the end of the test.
class Region {
public:
    explicit Region(size_t bytes) : mpMemory(GlobalHeap::Alloc(static_cast<uint32_t>(bytes), 32)) {}
    ~Region() { GlobalHeap::Free(mpMemory); }
    void* Get() const { return mpMemory; }

private:
    void* mpMemory;
};

struct WalkSummary {
    int mFree = 0;
    int mUsed = 0;
    size_t mFreeBytes = 0;
    size_t mLargestFree = 0;
};

WalkSummary Walk(TlsfPool* pool) {
    WalkSummary s;
    TlsfPool::WalkPool(
        pool,
        [](void*, size_t size, int used, void* user) {
            WalkSummary& w = *static_cast<WalkSummary*>(user);
            if (used) {
                ++w.mUsed;
            } else {
                ++w.mFree;
                w.mFreeBytes += size;
                w.mLargestFree = std::max(w.mLargestFree, size);
            }
        },
        &s);
    return s;
}

} // namespace

TEST(TlsfPool, OverheadFigures) {
    EXPECT_EQ(TlsfPool::Overhead(), 6000u);
    EXPECT_EQ(TlsfPool::kMinBlockSize, 24u);
}

// Below the smallest pool and above the largest the pool is refused with the size-range message;
// at the smallest it holds one minimal free block.
TEST(TlsfPool, CreateSizeRange) {
    Region region(8192);
    ConsoleBase::Get().Clear();
    EXPECT_EQ(TlsfPool::Create(region.Get(), 6023), nullptr);
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mText,
              "tlsf_create: Pool size must be between 6024 and 1073747823 bytes.");
    // Too large is refused before any byte of the memory is touched.
    ConsoleBase::Get().Clear();
    EXPECT_EQ(TlsfPool::Create(region.Get(), 6000 + (size_t(1) << 30)), nullptr);
    EXPECT_EQ(ConsoleBase::Get().GetLineCount(), 1u);

    struct Case {
        size_t bytes;
        size_t freeBlock;
    };
    const Case cases[] = {{6024, 24}, {6031, 24}, {6032, 32}, {8192, 2192}};
    for (const Case& c : cases) {
        TlsfPool* pool = TlsfPool::Create(region.Get(), c.bytes);
        ASSERT_NE(pool, nullptr) << c.bytes;
        const WalkSummary s = Walk(pool);
        EXPECT_EQ(s.mFree, 1);
        EXPECT_EQ(s.mUsed, 0);
        EXPECT_EQ(s.mFreeBytes, c.freeBlock) << c.bytes;
        EXPECT_EQ(TlsfPool::Check(pool), 0);
    }
    // The whole minimal block can be handed out and taken back.
    TlsfPool* pool = TlsfPool::Create(region.Get(), 6024);
    void* p = TlsfPool::Malloc(pool, 20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(TlsfPool::Malloc(pool, 1), nullptr);
    TlsfPool::Free(pool, p);
    EXPECT_EQ(TlsfPool::Check(pool), 0);
}

// Requests round up to the alignment and to the smallest block; 0 and 1 GB or more fail.
TEST(TlsfPool, RequestRounding) {
    Region region(64 * 1024);
    TlsfPool* pool = TlsfPool::Create(region.Get(), 64 * 1024);
    ASSERT_NE(pool, nullptr);
    struct Case {
        uint32_t bytes;
        uint32_t blockSize;
    };
    const Case cases[] = {{1, 24}, {24, 24}, {25, 32}, {100, 104}, {257, 264}, {4000, 4000}};
    for (const Case& c : cases) {
        void* p = TlsfPool::Malloc(pool, c.bytes);
        ASSERT_NE(p, nullptr) << c.bytes;
        EXPECT_EQ(TlsfPool::BlockSize(p), c.blockSize) << c.bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % TlsfPool::kAlignment, 0u);
        std::memset(p, 0x77, c.bytes);
        TlsfPool::Free(pool, p);
    }
    EXPECT_EQ(TlsfPool::Malloc(pool, 0), nullptr);
    EXPECT_EQ(TlsfPool::Malloc(pool, 0x40000000u), nullptr);
    EXPECT_EQ(TlsfPool::Malloc(pool, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(TlsfPool::BlockSize(nullptr), 0u);
    TlsfPool::Free(pool, nullptr);
    EXPECT_EQ(Walk(pool).mFree, 1);
}

// Releasing neighbours in any order must leave one free block: a missed merge fragments the pool.
TEST(TlsfPool, NeighboursMergeInAnyOrder) {
    Region region(16 * 1024);
    int order[3] = {0, 1, 2};
    do {
        TlsfPool* pool = TlsfPool::Create(region.Get(), 16 * 1024);
        const size_t whole = Walk(pool).mFreeBytes;
        void* blocks[3] = {TlsfPool::Malloc(pool, 100), TlsfPool::Malloc(pool, 200),
                           TlsfPool::Malloc(pool, 300)};
        for (const int i : order) {
            TlsfPool::Free(pool, blocks[i]);
            EXPECT_EQ(TlsfPool::Check(pool), 0);
        }
        const WalkSummary s = Walk(pool);
        EXPECT_EQ(s.mFree, 1) << order[0] << order[1] << order[2];
        EXPECT_EQ(s.mFreeBytes, whole);
    } while (std::next_permutation(order, order + 3));
}

TEST(TlsfPool, Realloc) {
    Region region(16 * 1024);
    TlsfPool* pool = TlsfPool::Create(region.Get(), 16 * 1024);
    // Shrinking while the next block is in use moves to a new block holding the first bytes.
    uint8_t* a = static_cast<uint8_t*>(TlsfPool::Malloc(pool, 200));
    void* b = TlsfPool::Malloc(pool, 64);
    for (int i = 0; i < 200; ++i)
        a[i] = static_cast<uint8_t>(i);
    uint8_t* smaller = static_cast<uint8_t*>(TlsfPool::Realloc(pool, a, 100));
    ASSERT_NE(smaller, nullptr);
    EXPECT_NE(smaller, a);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(smaller[i], static_cast<uint8_t>(i));
    EXPECT_EQ(TlsfPool::Check(pool), 0);

    // Growing into a free next block stays in place.
    uint8_t* grown = static_cast<uint8_t*>(TlsfPool::Realloc(pool, smaller, 1000));
    EXPECT_EQ(grown, smaller);
    EXPECT_GE(TlsfPool::BlockSize(grown), 1000u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(grown[i], static_cast<uint8_t>(i));
    // Shrinking with a free next block stays in place and gives the rest back.
    EXPECT_EQ(TlsfPool::Realloc(pool, grown, 40), grown);
    EXPECT_EQ(TlsfPool::BlockSize(grown), 40u);
    EXPECT_EQ(TlsfPool::Check(pool), 0);

    // Too large fails and leaves the block as it was; no room fails the same way.
    EXPECT_EQ(TlsfPool::Realloc(pool, grown, 0x40000000u), nullptr);
    EXPECT_EQ(TlsfPool::Realloc(pool, grown, 15000), nullptr);
    EXPECT_EQ(TlsfPool::BlockSize(grown), 40u);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(grown[i], static_cast<uint8_t>(i));
    // Null allocates; 0 frees.
    void* fresh = TlsfPool::Realloc(pool, nullptr, 50);
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(TlsfPool::Realloc(pool, fresh, 0), nullptr);
    TlsfPool::Free(pool, grown);
    TlsfPool::Free(pool, b);
    EXPECT_EQ(Walk(pool).mFree, 1);
    EXPECT_EQ(TlsfPool::Check(pool), 0);
}

// Aligned blocks land on the alignment and their leading gap goes back as a free block.
TEST(TlsfPool, Memalign) {
    Region region(256 * 1024);
    TlsfPool* pool = TlsfPool::Create(region.Get(), 256 * 1024);
    std::vector<void*> blocks;
    const uint32_t alignments[] = {4, 8, 16, 32, 64, 128, 256, 4096};
    for (const uint32_t alignment : alignments) {
        for (const uint32_t bytes : {1u, 40u, 333u}) {
            void* p = TlsfPool::Memalign(pool, alignment, bytes);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % std::max(alignment, TlsfPool::kAlignment), 0u)
                << alignment;
            EXPECT_GE(TlsfPool::BlockSize(p), bytes);
            std::memset(p, 0x33, bytes);
            blocks.push_back(p);
            EXPECT_EQ(TlsfPool::Check(pool), 0);
        }
    }
    EXPECT_EQ(TlsfPool::Memalign(pool, 48, 10), nullptr);
    for (void* p : blocks)
        TlsfPool::Free(pool, p);
    EXPECT_EQ(Walk(pool).mFree, 1);
}

// A long mixed run keeps every block's bytes and the pool's structure intact, and ends whole.
TEST(TlsfPool, MixedRunKeepsStructure) {
    Region region(512 * 1024);
    TlsfPool* pool = TlsfPool::Create(region.Get(), 512 * 1024);
    const size_t whole = Walk(pool).mFreeBytes;
    struct Live {
        uint8_t* p;
        uint32_t size;
        uint8_t fill;
    };
    std::vector<Live> live;
    std::mt19937 rng(1234);
    auto verify = [](const Live& l) {
        for (uint32_t i = 0; i < l.size; ++i)
            if (l.p[i] != l.fill)
                return false;
        return true;
    };
    for (int step = 0; step < 6000; ++step) {
        const int action = static_cast<int>(rng() % 3);
        if (action == 0 || live.empty()) {
            const uint32_t size = 1 + rng() % (rng() % 8 == 0 ? 20000 : 300);
            uint8_t* p = static_cast<uint8_t*>(TlsfPool::Malloc(pool, size));
            if (p) {
                const uint8_t fill = static_cast<uint8_t>(rng());
                std::memset(p, fill, size);
                live.push_back({p, size, fill});
            }
        } else if (action == 1) {
            const size_t i = rng() % live.size();
            ASSERT_TRUE(verify(live[i]));
            TlsfPool::Free(pool, live[i].p);
            live[i] = live.back();
            live.pop_back();
        } else {
            Live& l = live[rng() % live.size()];
            const uint32_t size = 1 + rng() % 2000;
            uint8_t* p = static_cast<uint8_t*>(TlsfPool::Realloc(pool, l.p, size));
            if (p) {
                const uint32_t kept = std::min(size, l.size);
                for (uint32_t i = 0; i < kept; ++i)
                    ASSERT_EQ(p[i], l.fill);
                std::memset(p, l.fill, size);
                l.p = p;
                l.size = size;
            } else {
                ASSERT_TRUE(verify(l));
            }
        }
        if (step % 500 == 0) {
            ASSERT_EQ(TlsfPool::Check(pool), 0) << "step " << step;
        }
    }
    for (const Live& l : live) {
        ASSERT_TRUE(verify(l));
        TlsfPool::Free(pool, l.p);
    }
    EXPECT_EQ(TlsfPool::Check(pool), 0);
    const WalkSummary s = Walk(pool);
    EXPECT_EQ(s.mFree, 1);
    EXPECT_EQ(s.mFreeBytes, whole);
}

// A run is one stretch: its first block, and the rest cut into neighbouring used blocks. A wrong size
// word or flag there shows up as a block overlapping its neighbour, a structural fault, a measure that
// differs from the blocks cut, or a pool that does not end whole once every block went back (in any
// order). A pool without room for the whole run gives fewer blocks, never
// more than fit.
TEST(TlsfPool, RunsLieSideBySide) {
    struct Case {
        uint32_t poolBytes, first, bytes;
        int count;
        int minTaken, maxTaken;
    };
    const Case cases[] = {
        {64 * 1024, 40, 100, 8, 8, 8},
        {64 * 1024, 1, 1, 32, 32, 32},                     // both rounded up to the smallest block
        {64 * 1024, 1000, 24, 2, 2, 2},                    // a first block larger than the rest
        {TlsfPool::Overhead() + 1000, 100, 100, 32, 1, 8}, // room for some of them only
        {TlsfPool::Overhead() + 64, 100, 100, 4, 0, 0},    // not even the first fits
        {64 * 1024, 0, 100, 4, 0, 0},
    };
    for (const Case& k : cases) {
        Region region(k.poolBytes);
        TlsfPool* pool = TlsfPool::Create(region.Get(), k.poolBytes);
        ASSERT_NE(pool, nullptr);
        const size_t whole = Walk(pool).mFreeBytes;
        void* run[2] = {};
        const int n = TlsfPool::MallocRun(pool, k.first, k.bytes, k.count, run);
        EXPECT_GE(n, k.minTaken) << k.first << "/" << k.bytes;
        EXPECT_LE(n, k.maxTaken) << k.first << "/" << k.bytes;
        EXPECT_EQ(TlsfPool::Check(pool), 0);
        void* out[32] = {run[0]};
        if (n > 1) {
            const size_t measure = TlsfPool::RunBytes(run[1], n - 1);
            TlsfPool::CutRun(run[1], k.bytes, n - 1, out + 1);
            EXPECT_EQ(TlsfPool::Check(pool), 0);
            size_t cut = 0;
            for (int i = 1; i < n; ++i)
                cut += TlsfPool::BlockSize(out[i]);
            EXPECT_EQ(cut, measure);
        }
        for (int i = 0; i < n; ++i) {
            const uint32_t wanted = i == 0 ? k.first : k.bytes;
            const uint32_t size = TlsfPool::BlockSize(out[i]);
            EXPECT_GE(size, wanted < TlsfPool::kMinBlockSize ? TlsfPool::kMinBlockSize : wanted);
            if (i + 1 < n) {
                EXPECT_EQ(size, (std::max(wanted, TlsfPool::kMinBlockSize) + 7u) & ~7u);
                EXPECT_EQ(static_cast<uint8_t*>(out[i]) + size + TlsfPool::kUsedBlockOverhead, out[i + 1]);
            }
            std::memset(out[i], 0xA0 + i, size);
        }
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(static_cast<uint8_t*>(out[i])[0], static_cast<uint8_t>(0xA0 + i));
        EXPECT_EQ(Walk(pool).mUsed, n);
        for (int i = 1; i < n; i += 2)
            TlsfPool::Free(pool, out[i]);
        for (int i = 0; i < n; i += 2)
            TlsfPool::Free(pool, out[i]);
        EXPECT_EQ(TlsfPool::Check(pool), 0);
        const WalkSummary s = Walk(pool);
        EXPECT_EQ(s.mFree, 1);
        EXPECT_EQ(s.mFreeBytes, whole);
    }
}

// Without a walker every block is reported to the console.
TEST(TlsfPool, WalkPoolPrints) {
    Region region(8192);
    TlsfPool* pool = TlsfPool::Create(region.Get(), 8192);
    void* p = TlsfPool::Malloc(pool, 100);
    ConsoleBase::Get().Clear();
    TlsfPool::WalkPool(pool, nullptr, nullptr);
    ASSERT_EQ(ConsoleBase::Get().GetLineCount(), 2u);
    EXPECT_NE(ConsoleBase::Get().GetLine(0).mText.find(" used size: 68"), std::string::npos);
    EXPECT_NE(ConsoleBase::Get().GetLine(1).mText.find(" free size: "), std::string::npos);
    TlsfPool::Free(pool, p);
}
