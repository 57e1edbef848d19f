// The per-thread caches in front of a TLSF region: what they read of the region without its owner's lock.
#include "foundation/TlsfThreadCache.h"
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
