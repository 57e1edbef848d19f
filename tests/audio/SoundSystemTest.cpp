// The audio heap: its block from the global heap, the callbacks' byte count, peak and out-of-memory flag.
#include "audio/SoundSystem.h"
#include "foundation/FixedRangeHeap.h"
#include "foundation/GlobalHeap.h"
#include "foundation/TlsfPool.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

TEST(SoundSystem, AudioHeapLifecycle) {
    const cvtest::ScopedEnvironment device("CV_AUDIO", "null"); // no sound library's own memory in the count
    const int32_t heapBefore = GlobalHeap::GetUsedBytes();
    ASSERT_TRUE(SoundSystem::Initialize());
    EXPECT_TRUE(SoundSystem::Initialize()); // already running: nothing more is taken
    const int32_t heapAfter = GlobalHeap::GetUsedBytes();
    EXPECT_GE(heapAfter - heapBefore, static_cast<int32_t>(SoundSystem::kAudioHeapBytes));
    EXPECT_LT(heapAfter - heapBefore, static_cast<int32_t>(SoundSystem::kAudioHeapBytes) + 8192);
    EXPECT_EQ(SoundSystem::GetAudioHeap().GetTag(), -1);
    EXPECT_EQ(SoundSystem::GetAudioHeap().GetUsedBytes(), 6000);

    void* a = SoundSystem::AudioAlloc(1000);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(SoundSystem::GetAudioHeap().Contains(a));
    EXPECT_EQ(SoundSystem::GetAudioBytes(), 1000 + 16);
    std::memset(a, 0x11, 1000);
    void* b = SoundSystem::AudioRealloc(a, 5000);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(b)[999], 0x11);
    EXPECT_EQ(SoundSystem::GetAudioBytes(), 5000 + 16);
    SoundSystem::AudioFree(b);
    EXPECT_EQ(SoundSystem::GetAudioBytes(), 0);
    EXPECT_EQ(SoundSystem::GetAudioPeakBytes(), 5000 + 16);
    EXPECT_FALSE(SoundSystem::IsOutOfMemory());

    SoundSystem::Shutdown();
    EXPECT_FALSE(SoundSystem::IsInitialized());
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), heapBefore);
}

// A request the audio heap cannot serve raises the flag and returns null; the count is untouched and a
// block that failed to grow stays valid.
TEST(SoundSystem, OutOfMemoryFlag) {
    ASSERT_TRUE(SoundSystem::Initialize());
    SoundSystem::ClearOutOfMemory();
    void* a = SoundSystem::AudioAlloc(64);
    ASSERT_NE(a, nullptr);
    std::memset(a, 0x22, 64);
    const int32_t bytes = SoundSystem::GetAudioBytes();
    EXPECT_EQ(SoundSystem::AudioAlloc(SoundSystem::kAudioHeapBytes), nullptr);
    EXPECT_TRUE(SoundSystem::IsOutOfMemory());
    SoundSystem::ClearOutOfMemory();
    EXPECT_EQ(SoundSystem::AudioRealloc(a, SoundSystem::kAudioHeapBytes), nullptr);
    EXPECT_TRUE(SoundSystem::IsOutOfMemory());
    EXPECT_EQ(SoundSystem::GetAudioBytes(), bytes);
    EXPECT_EQ(static_cast<uint8_t*>(a)[63], 0x22);
    EXPECT_EQ(SoundSystem::AudioRealloc(a, 0), nullptr);
    EXPECT_EQ(SoundSystem::GetAudioBytes(), 0);
    SoundSystem::Shutdown();
    // With no audio heap every request fails the same clean way.
    SoundSystem::ClearOutOfMemory();
    EXPECT_EQ(SoundSystem::AudioAlloc(10), nullptr);
    EXPECT_TRUE(SoundSystem::IsOutOfMemory());
}

// The sound library calls from its own threads; the one lock keeps heap and count consistent.
TEST(SoundSystem, CallbacksFromSeveralThreads) {
    ASSERT_TRUE(SoundSystem::Initialize());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::vector<void*> held;
            for (int i = 0; i < 500; ++i) {
                void* p = SoundSystem::AudioAlloc(16 + (i * 37 + t) % 2000);
                if (p)
                    held.push_back(p);
                if (held.size() > 20) {
                    void* q = SoundSystem::AudioRealloc(held.front(), 100);
                    SoundSystem::AudioFree(q ? q : held.front());
                    held.erase(held.begin());
                }
            }
            for (void* p : held)
                SoundSystem::AudioFree(p);
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(SoundSystem::GetAudioBytes(), 0);
    EXPECT_EQ(SoundSystem::GetAudioHeap().GetUsedBytes(), 6000);
    SoundSystem::Shutdown();
}

// Blocks taken on one thread and given back on another: the callbacks' count is exact while the
// releasing thread holds them parked, and once both threads ended every block is back in the heap.
TEST(SoundSystem, BlocksGivenBackOnAnotherThreadGoHomeAtThreadEnd) {
    ASSERT_TRUE(SoundSystem::Initialize());
    const int32_t heapBase = SoundSystem::GetAudioHeap().GetUsedBytes();
    std::vector<void*> blocks;
    int32_t measures = 0;
    std::thread taker([&blocks, &measures] {
        for (uint32_t n = 1; n <= 3000; n += 11) {
            void* p = SoundSystem::AudioAlloc(n);
            if (!p)
                return;
            std::memset(p, 0x3C, n);
            measures += static_cast<int32_t>(TlsfPool::BlockSize(p)) + SoundSystem::kBlockCharge;
            blocks.push_back(p);
        }
    });
    taker.join();
    ASSERT_EQ(blocks.size(), 273u);
    EXPECT_EQ(SoundSystem::GetAudioBytes(), measures);
    int32_t whileParked = -1;
    std::thread releaser([&blocks, &whileParked] {
        for (void* p : blocks)
            SoundSystem::AudioFree(p);
        whileParked = SoundSystem::GetAudioBytes();
    });
    releaser.join();
    EXPECT_EQ(whileParked, 0);
    EXPECT_EQ(SoundSystem::GetAudioBytes(), 0);
    EXPECT_EQ(SoundSystem::GetAudioHeap().GetUsedBytes(), heapBase);
    EXPECT_FALSE(SoundSystem::IsOutOfMemory());
    SoundSystem::Shutdown();
}

// A request the heap can serve only with the blocks the calling thread has parked succeeds: they go
// back before the flag is raised.
TEST(SoundSystem, ParkedBlocksGoBackBeforeARequestFails) {
    ASSERT_TRUE(SoundSystem::Initialize());
    SoundSystem::ClearOutOfMemory();
    std::vector<void*> blocks;
    while (void* p = SoundSystem::AudioAlloc(64))
        blocks.push_back(p);
    ASSERT_TRUE(SoundSystem::IsOutOfMemory());
    SoundSystem::ClearOutOfMemory();
    // Every block but twenty evenly spread ones goes back first (inspecting the heap empties the
    // thread's cache); those twenty, given back last, stay parked and cut the heap's free space into
    // pieces of under 1 MB.
    const size_t stride = blocks.size() / 20 + 1;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (i % stride != 0)
            SoundSystem::AudioFree(blocks[i]);
    int spreadBytes = 0;
    for (size_t i = 0; i < blocks.size(); i += stride)
        spreadBytes += static_cast<int>(TlsfPool::BlockSize(blocks[i])) + SoundSystem::kBlockCharge;
    EXPECT_EQ(SoundSystem::GetAudioHeap().GetUsedBytes(),
              static_cast<int>(TlsfPool::Overhead()) + spreadBytes);
    for (size_t i = 0; i < blocks.size(); i += stride)
        SoundSystem::AudioFree(blocks[i]);
    EXPECT_EQ(SoundSystem::GetAudioBytes(), 0);
    void* big = SoundSystem::AudioAlloc(2u << 20);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(SoundSystem::IsOutOfMemory());
    EXPECT_EQ(SoundSystem::GetAudioBytes(),
              static_cast<int32_t>(TlsfPool::BlockSize(big)) + SoundSystem::kBlockCharge);
    SoundSystem::AudioFree(big);
    EXPECT_EQ(SoundSystem::GetAudioBytes(), 0);
    SoundSystem::Shutdown();
}

// Blocks parked before a shutdown belong to a heap that is gone: after a restart they are neither
// handed out nor given to the new heap, whose count shows exactly the blocks taken from it.
TEST(SoundSystem, RestartForgetsParkedBlocks) {
    ASSERT_TRUE(SoundSystem::Initialize());
    for (int i = 0; i < 8; ++i)
        SoundSystem::AudioFree(SoundSystem::AudioAlloc(64));
    SoundSystem::Shutdown();
    ASSERT_TRUE(SoundSystem::Initialize());
    const int32_t heapBase = SoundSystem::GetAudioHeap().GetUsedBytes();
    EXPECT_EQ(SoundSystem::GetAudioBytes(), 0);
    void* p = SoundSystem::AudioAlloc(64);
    ASSERT_NE(p, nullptr);
    const int32_t measure = static_cast<int32_t>(TlsfPool::BlockSize(p)) + SoundSystem::kBlockCharge;
    EXPECT_EQ(SoundSystem::GetAudioBytes(), measure);
    EXPECT_EQ(SoundSystem::GetAudioHeap().GetUsedBytes(), heapBase + measure);
    SoundSystem::AudioFree(p);
    EXPECT_EQ(SoundSystem::GetAudioHeap().GetUsedBytes(), heapBase);
    SoundSystem::Shutdown();
}

// A thread's stack of one size class can be full of blocks smaller than a request of the class (the
// reallocation path cuts blocks to their exact size); the refill that follows must stay within the
// stack's room. Overrunning it lets the next class's stack share slots with this one, and a block is
// then handed out twice or lost: every block must come out once, keep its bytes, and go home.
TEST(SoundSystem, RefillIntoAFullStackHandsOutEveryBlockOnce) {
    ASSERT_TRUE(SoundSystem::Initialize());
    const int32_t heapBase = SoundSystem::GetAudioHeap().GetUsedBytes();
    int duplicates = 0;
    int damaged = 0;
    std::thread worker([&duplicates, &damaged] {
        std::vector<void*> exact;
        for (int i = 0; i < 64; ++i)
            exact.push_back(SoundSystem::AudioRealloc(nullptr, 240));
        for (void* p : exact)
            SoundSystem::AudioFree(p);
        // 248 bytes: the class of the parked 240-byte blocks, none of them large enough.
        std::vector<std::pair<uint8_t*, uint32_t>> live;
        for (int i = 0; i < 300; ++i) {
            const uint32_t n = i == 0 ? 248 : i % 2 ? 240 : 256;
            uint8_t* const p = static_cast<uint8_t*>(SoundSystem::AudioAlloc(n));
            if (!p)
                continue;
            std::memset(p, static_cast<int>(live.size() & 0x7F), n);
            live.emplace_back(p, n);
        }
        std::set<void*> seen;
        for (size_t i = 0; i < live.size(); ++i) {
            duplicates += seen.insert(live[i].first).second ? 0 : 1;
            for (uint32_t b = 0; b < live[i].second; ++b)
                if (live[i].first[b] != static_cast<uint8_t>(i & 0x7F)) {
                    ++damaged;
                    break;
                }
        }
        for (const auto& [p, n] : live)
            SoundSystem::AudioFree(p);
    });
    worker.join();
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(SoundSystem::GetAudioBytes(), 0);
    EXPECT_EQ(SoundSystem::GetAudioHeap().GetUsedBytes(), heapBase);
    SoundSystem::Shutdown();
}
