// Several threads allocating and releasing through the pools, the String arena and the global heap at once.
#include "foundation/GlobalHeap.h"
#include "foundation/PoolPageMap.h"
#include "foundation/SizeClassPool.h"
#include "foundation/StringArena.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

enum Source { eGeneralPool, ePrivatePool, eArena, eHeap, eSourceCount };

struct Held {
    uint8_t* mpBlock;
    uint32_t mBytes;
    uint8_t mFill;
    Source mSource;
    SizeClassPool* mpPool;
};

bool Intact(const Held& h) {
    for (uint32_t i = 0; i < h.mBytes; ++i)
        if (h.mpBlock[i] != h.mFill)
            return false;
    return true;
}

// Gives the block back to the source it came from; false when its pool refused it.
bool GiveBack(const Held& h) {
    switch (h.mSource) {
    case eGeneralPool:
    case ePrivatePool:
        return h.mpPool->Free(h.mpBlock);
    case eArena:
        StringArena::Free(h.mpBlock);
        return true;
    default:
        GlobalHeap::Free(h.mpBlock);
        return true;
    }
}

} // namespace

// Every block comes back with the bytes its thread wrote and goes back to the source it came from;
// a lost lock shows up as a corrupted block, a bad count, or a sanitizer report.
TEST(MemoryThreads, PoolsArenaAndHeapTogether) {
    SizeClassPool shared(false, "shared", 48, 16, 8, -2);
    std::atomic<int> damaged{0};
    std::atomic<int> misrouted{0};
    std::atomic<bool> stop{false};
    const int kThreads = 4;
    const int kSteps = 4000;

    // One more thread keeps giving back empty chunks while the others grow the pools, and switches the
    // page map's short entries off and on under the releases that read them.
    std::thread releaser([&stop] {
        for (bool useShort = false; !stop.load(); useShort = !useShort) {
            SizeClassPool::ReleaseEmptyChunks();
            pool_page_map::UseShortEntries(useShort);
            std::this_thread::yield();
        }
        pool_page_map::UseShortEntries(true);
    });

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(77 + t);
            std::vector<Held> held;
            held.reserve(256);
            for (int step = 0; step < kSteps; ++step) {
                if (held.size() < 200 && (held.empty() || rng() % 2 == 0)) {
                    Held h{};
                    h.mSource = static_cast<Source>(rng() % eSourceCount);
                    h.mFill = static_cast<uint8_t>(rng() | 1);
                    switch (h.mSource) {
                    case eGeneralPool:
                        h.mBytes = 1 + rng() % SizeClassPool::kLargestGeneralSize;
                        h.mpPool = SizeClassPool::FindForSize(static_cast<int>(h.mBytes));
                        h.mpBlock =
                            static_cast<uint8_t*>(h.mpPool->Alloc(static_cast<int>(h.mBytes), "test"));
                        break;
                    case ePrivatePool:
                        h.mBytes = 48;
                        h.mpPool = &shared;
                        h.mpBlock = static_cast<uint8_t*>(shared.Alloc(48, "test"));
                        break;
                    case eArena:
                        h.mBytes = 1 + rng() % 3000;
                        h.mpBlock = static_cast<uint8_t*>(StringArena::Alloc(h.mBytes));
                        break;
                    default:
                        h.mBytes = rng() % 5000;
                        h.mpBlock = static_cast<uint8_t*>(GlobalHeap::Alloc(h.mBytes, 4u << (rng() % 4)));
                        break;
                    }
                    if (!h.mpBlock) {
                        ++damaged;
                        continue;
                    }
                    std::memset(h.mpBlock, h.mFill, h.mBytes);
                    held.push_back(h);
                } else {
                    const size_t i = rng() % held.size();
                    const Held h = held[i];
                    held[i] = held.back();
                    held.pop_back();
                    if (!Intact(h))
                        ++damaged;
                    if (!GiveBack(h))
                        ++misrouted;
                }
            }
            for (const Held& h : held) {
                if (!Intact(h))
                    ++damaged;
                if (!GiveBack(h))
                    ++misrouted;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    stop.store(true);
    releaser.join();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(misrouted.load(), 0);
    EXPECT_EQ(shared.UsedBytes(), 0);
    SizeClassPool::ReleaseEmptyChunks();
    EXPECT_EQ(shared.GetChunkCount(), 1);
}

// The allocation operators from several threads keep the heap's count balanced.
TEST(MemoryThreads, OperatorNewBalances) {
    const int32_t start = GlobalHeap::GetUsedBytes();
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t] {
                std::mt19937 rng(5 + t);
                for (int i = 0; i < 2000; ++i) {
                    std::vector<int> v(rng() % 500, t);
                    if (!v.empty() && v.back() != t)
                        std::abort();
                }
            });
        }
        for (std::thread& th : threads)
            th.join();
    }
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), start);
}

namespace {

// A block on its way from the thread that took it to the thread that gives it back.
using Parcel = Held;

// One thread's letter box: other threads drop parcels in, its owner empties it.
struct Mailbox {
    std::mutex mLock;
    std::vector<Parcel> mParcels;
};

constexpr unsigned SourceBit(Source s) {
    return 1u << s;
}

struct ExchangeOutcome {
    int mDamaged = 0;
    int mRefused = 0;
    int mUndelivered = 0;
};

Parcel TakeParcel(std::mt19937& rng, unsigned sources, SizeClassPool* typed) {
    Parcel p{};
    do
        p.mSource = static_cast<Source>(rng() % eSourceCount);
    while ((sources & SourceBit(p.mSource)) == 0);
    p.mFill = static_cast<uint8_t>(rng() | 1);
    switch (p.mSource) {
    case eGeneralPool:
        p.mBytes = 1 + rng() % SizeClassPool::kLargestGeneralSize;
        p.mpPool = SizeClassPool::FindForSize(static_cast<int>(p.mBytes));
        p.mpBlock = static_cast<uint8_t*>(p.mpPool->Alloc(static_cast<int>(p.mBytes), "test"));
        break;
    case ePrivatePool:
        p.mBytes = static_cast<uint32_t>(typed->GetElementSize());
        p.mpPool = typed;
        p.mpBlock = static_cast<uint8_t*>(typed->Alloc(typed->GetElementSize(), "test"));
        break;
    case eArena:
        p.mBytes = 1 + rng() % 300;
        p.mpBlock = static_cast<uint8_t*>(StringArena::Alloc(p.mBytes));
        break;
    default:
        p.mBytes = rng() % 2000;
        p.mpBlock = static_cast<uint8_t*>(GlobalHeap::Alloc(p.mBytes, 4u << (rng() % 4)));
        break;
    }
    if (p.mpBlock)
        std::memset(p.mpBlock, p.mFill, p.mBytes);
    return p;
}

// Eight threads take blocks from the given sources and hand each one to another thread, which checks
// its bytes and gives it back; so no block is given back by the thread that took it. With
// `releaseChunks` a ninth thread keeps releasing empty pool chunks meanwhile.
ExchangeOutcome ExchangeAcrossThreads(unsigned sources, bool releaseChunks) {
    constexpr int kThreads = 8;
    constexpr int kSteps = 3000;
    SizeClassPool* const typed = SizeClassPool::FindByName("FunctionBase");
    std::vector<Mailbox> boxes(kThreads);
    for (Mailbox& box : boxes)
        box.mParcels.reserve(kThreads * kSteps);
    std::atomic<int> damaged{0};
    std::atomic<int> refused{0};
    std::atomic<int> running{kThreads};

    auto giveBack = [&](const Parcel& p) {
        if (!Intact(p))
            ++damaged;
        if (!GiveBack(p))
            ++refused;
    };
    auto emptyBox = [&](int t) {
        std::vector<Parcel> mine;
        {
            std::lock_guard<std::mutex> lock(boxes[t].mLock);
            mine.swap(boxes[t].mParcels);
            boxes[t].mParcels.reserve(mine.capacity());
        }
        for (const Parcel& p : mine)
            giveBack(p);
    };

    std::atomic<bool> stop{false};
    std::thread releaser;
    if (releaseChunks)
        releaser = std::thread([&stop] {
            while (!stop.load()) {
                SizeClassPool::ReleaseEmptyChunks();
                std::this_thread::yield();
            }
        });

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(1000 + t);
            for (int step = 0; step < kSteps; ++step) {
                const Parcel p = TakeParcel(rng, sources, typed);
                if (!p.mpBlock) {
                    ++damaged;
                    continue;
                }
                const int to = (t + 1 + static_cast<int>(rng() % (kThreads - 1))) % kThreads;
                {
                    std::lock_guard<std::mutex> lock(boxes[to].mLock);
                    boxes[to].mParcels.push_back(p);
                }
                if (step % 64 == 0)
                    emptyBox(t);
            }
            // Keep emptying until every thread has stopped sending.
            running.fetch_sub(1);
            while (running.load() > 0) {
                emptyBox(t);
                std::this_thread::yield();
            }
            emptyBox(t);
        });
    }
    for (std::thread& th : threads)
        th.join();
    stop.store(true);
    if (releaser.joinable())
        releaser.join();

    ExchangeOutcome outcome;
    for (Mailbox& box : boxes)
        outcome.mUndelivered += static_cast<int>(box.mParcels.size());
    outcome.mDamaged = damaged.load();
    outcome.mRefused = refused.load();
    return outcome;
}

// The pools whose blocks the exchange takes.
std::vector<SizeClassPool*> ExchangedPools() {
    std::vector<SizeClassPool*> pools;
    for (const char* name : {"Block8", "Block12", "Block16", "Block20", "Block32", "Block56", "Block96",
                             "Block192", "Block384", "Block768", "FunctionBase"})
        pools.push_back(SizeClassPool::FindByName(name));
    return pools;
}

} // namespace

// Blocks of the general and typed pools and of the String arena, each given back by another thread
// than the one that took it, while empty chunks keep being released. Afterwards every pool's count is
// back where it started, to the byte: a block parked twice, lost in a cache or given to the wrong
// chunk shows here, and a race shows under the thread sanitizer.
TEST(MemoryThreads, PoolBlocksGivenBackByOtherThreadsBalanceExactly) {
    const std::vector<SizeClassPool*> pools = ExchangedPools();
    SizeClassPool::ReleaseEmptyChunks();
    std::vector<int> usedBefore, chunksBefore;
    for (const SizeClassPool* pool : pools) {
        usedBefore.push_back(pool->UsedBytes());
        chunksBefore.push_back(pool->GetChunkCount());
    }
    const uint32_t arenaBefore = StringArena::GetUsedBytes();

    const ExchangeOutcome outcome =
        ExchangeAcrossThreads(SourceBit(eGeneralPool) | SourceBit(ePrivatePool) | SourceBit(eArena), true);

    EXPECT_EQ(outcome.mDamaged, 0);
    EXPECT_EQ(outcome.mRefused, 0);
    EXPECT_EQ(outcome.mUndelivered, 0);
    for (size_t i = 0; i < pools.size(); ++i)
        EXPECT_EQ(pools[i]->UsedBytes(), usedBefore[i]) << "pool of " << pools[i]->GetElementSize();
    EXPECT_EQ(StringArena::GetUsedBytes(), arenaBefore);
    // The threads gave back what they parked as they ended: past the head, every chunk the exchange
    // added is empty again and goes.
    SizeClassPool::ReleaseEmptyChunks();
    for (size_t i = 0; i < pools.size(); ++i)
        EXPECT_LE(pools[i]->GetChunkCount(), chunksBefore[i] + 1) << "pool of " << pools[i]->GetElementSize();
}

// Blocks of the global heap given back by other threads: the per-thread shares of the used-byte count
// add up exactly, whichever thread took a block and whichever gave it back, and whether or not those
// threads are still alive.
TEST(MemoryThreads, HeapBlocksGivenBackByOtherThreadsBalanceExactly) {
    const int32_t heapBefore = GlobalHeap::GetUsedBytes();
    const uint32_t arenaBefore = StringArena::GetUsedBytes();
    {
        const ExchangeOutcome outcome = ExchangeAcrossThreads(SourceBit(eHeap) | SourceBit(eArena), false);
        EXPECT_EQ(outcome.mDamaged, 0);
        EXPECT_EQ(outcome.mUndelivered, 0);
    }
    EXPECT_EQ(StringArena::GetUsedBytes(), arenaBefore);
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), heapBefore);
}
