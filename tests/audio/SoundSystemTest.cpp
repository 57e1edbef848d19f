// The audio heap: its block from the global heap, the callbacks' byte count, peak and out-of-memory flag.
#include "audio/SoundSystem.h"
#include "foundation/FixedRangeHeap.h"
#include "foundation/GlobalHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

TEST(SoundSystem, AudioHeapLifecycle) {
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
