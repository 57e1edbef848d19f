// The per-thread caches in front of a TLSF region: what they read of the region without its owner's lock.
#include "foundation/TlsfThreadCache.h"
#include "foundation/TlsfPool.h"
#include "platform/HeapLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

constinit platform::HeapLock gOwnerLock;
int TakeNothing(uint32_t, uint32_t, int, void**) {
    return 0;
}
void GiveNothing(void*) {}
constinit TlsfThreadCache gCache{TlsfThreadCache::Region{&gOwnerLock, &TakeNothing, &GiveNothing, 0}};

// A region whose owner drops it right after a thread took a run from it, as a Destroy on another thread
// does while the taker cuts the run without the lock; what is given back to a region that is gone
// would land in a pool that no longer exists (or in the one that replaced it).
constinit platform::HeapLock gRunLock;
alignas(64) uint8_t gRunStorage[8192];
TlsfPool* gpRunPool = nullptr;
TlsfThreadCache* gpRunCache = nullptr;
std::atomic<int> gGivenToNoRegion{0};
int TakeThenDropRegion(uint32_t first, uint32_t bytes, int count, void** out) {
    const int n = TlsfPool::MallocRun(gpRunPool, first, bytes, count, out);
    gpRunCache->SetRange(nullptr, nullptr);
    return n;
}
void GiveWhileRegionLives(void* p) {
    if (gpRunCache->InRange(p))
        TlsfPool::Free(gpRunPool, p);
    else
        gGivenToNoRegion.fetch_add(1);
}
constinit TlsfThreadCache gRunCache{
    TlsfThreadCache::Region{&gRunLock, &TakeThenDropRegion, &GiveWhileRegionLives, 0}};
constinit thread_local TlsfThreadCache::Record tRunRecord;

} // namespace

// Every release reads the region's bounds without the owner's lock, and the owner's String arena decides
// by them whether a block is the region's or the global heap's. While the owner sets up or drops its
// region, a read must never pair a new bound with an old one: (no first, old last) takes every address
// below the region for one of it, and a global-heap block would be parked in the region's caches or
// dropped.
TEST(TlsfThreadCache, RangeReadNeverMixesOldAndNewBounds) {
    alignas(64) static uint8_t storage[8192];
    const uint8_t* const below = storage + 64;
    const uint8_t* const first = storage + 4096;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> wrong{0};
    std::thread reader([&] {
        int64_t seen = 0;
        while (!stop.load(std::memory_order_relaxed))
            seen += gCache.InRange(below) ? 1 : 0;
        wrong.store(seen);
    });
    for (int i = 0; i < 200000; ++i) {
        platform::HeapLockGuard guard(gOwnerLock);
        gCache.SetRange(first, storage + sizeof(storage));
        gCache.SetRange(nullptr, nullptr);
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A run's last block keeps what was too small to split off and may be beyond every cached size; it goes
// back under the lock after the cut. The region can have been dropped (or replaced) between the take and
// that give-back: the block then belongs to no region and must not be given to the owner's current one.
TEST(TlsfThreadCache, RunRemainderNeverGoesBackToALaterRegion) {
    // One free block of 2064 bytes: a run of two 1016-byte blocks (2040 bytes) takes it whole, and its
    // second block keeps the 24 bytes left over (1040 bytes, beyond every cached size).
    const size_t poolBytes = TlsfPool::Overhead() + 2064;
    gpRunCache = &gRunCache;
    gpRunPool = TlsfPool::Create(gRunStorage, poolBytes);
    ASSERT_NE(gpRunPool, nullptr);
    {
        platform::HeapLockGuard guard(gRunLock);
        gRunCache.SetRange(gRunStorage, gRunStorage + poolBytes);
    }
    void* taken = nullptr;
    std::thread([&taken] { taken = gRunCache.Alloc(tRunRecord, TlsfThreadCache::kMaxCachedBlock); }).join();
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(gGivenToNoRegion.load(), 0);
}
