// Several threads allocating and releasing through the pools, the String arena and the global heap at once.
#include "foundation/GlobalHeap.h"
#include "foundation/SizeClassPool.h"
#include "foundation/StringArena.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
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

    // One more thread keeps giving back empty chunks while the others grow the pools.
    std::thread releaser([&stop] {
        while (!stop.load()) {
            SizeClassPool::ReleaseEmptyChunks();
            std::this_thread::yield();
        }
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
                        h.mBytes = 1 + rng() % 768;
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
                    switch (h.mSource) {
                    case eGeneralPool:
                    case ePrivatePool:
                        if (!h.mpPool->Free(h.mpBlock))
                            ++misrouted;
                        break;
                    case eArena:
                        StringArena::Free(h.mpBlock);
                        break;
                    default:
                        GlobalHeap::Free(h.mpBlock);
                        break;
                    }
                }
            }
            for (const Held& h : held) {
                if (!Intact(h))
                    ++damaged;
                if (h.mSource == eArena)
                    StringArena::Free(h.mpBlock);
                else if (h.mSource == eHeap)
                    GlobalHeap::Free(h.mpBlock);
                else if (!h.mpPool->Free(h.mpBlock))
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
