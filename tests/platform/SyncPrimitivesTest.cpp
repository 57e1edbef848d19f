// The OS blocking primitives: semaphore counts and limits, both event kinds, re-entrant sections, threads.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/Clock.h"
#include "platform/CriticalSection.h"
#include "platform/Event.h"
#include "platform/Semaphore.h"
#include "platform/Thread.h"

using platform::WaitResult;

// A release that passes the maximum must change nothing; a lost or invented count would let a worker
// run without work or sleep with work queued.
TEST(PlatformSemaphore, ReleaseRespectsTheMaximum) {
    struct Case {
        uint32_t initial;
        uint32_t maximum;
        uint32_t release;
        bool ok;
        uint32_t countAfter;
    };
    const Case cases[] = {
        {0, 10, 3, true, 3},  {0, 10, 10, true, 10}, {0, 10, 11, false, 0},  {7, 10, 4, false, 7},
        {7, 10, 3, true, 10}, {0, 10, 0, false, 0},  {20, 10, 1, false, 10}, // an initial count above the
                                                                             // maximum is cut to it
    };
    for (const Case& c : cases) {
        platform::Semaphore s(c.initial, c.maximum);
        EXPECT_EQ(s.Release(c.release), c.ok) << c.initial << "+" << c.release;
        EXPECT_EQ(s.GetCount(), c.countAfter) << c.initial << "+" << c.release;
    }
}

TEST(PlatformSemaphore, WaitTakesOneCountOrTimesOut) {
    platform::Semaphore s(2, 100);
    EXPECT_EQ(s.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(s.Wait(platform::kWaitInfinite), WaitResult::Signalled);
    EXPECT_EQ(s.Wait(0), WaitResult::TimedOut);
    EXPECT_EQ(s.Wait(2), WaitResult::TimedOut);
    EXPECT_EQ(s.GetCount(), 0u);
}

// A waiter blocked without time-out must wake for a release from another thread.
TEST(PlatformSemaphore, ReleaseWakesABlockedWaiter) {
    struct Shared {
        platform::Semaphore sem{0, 10};
        std::atomic<int> woke{0};
    } shared;
    platform::Thread t;
    ASSERT_TRUE(t.Start(
        [](void* p) -> uint32_t {
            auto* s = static_cast<Shared*>(p);
            s->sem.Wait(platform::kWaitInfinite);
            s->woke.store(1);
            return 7;
        },
        &shared));
    EXPECT_EQ(t.Wait(0), WaitResult::TimedOut);
    EXPECT_TRUE(shared.sem.Release(1));
    EXPECT_EQ(t.Wait(platform::kWaitInfinite), WaitResult::Signalled);
    EXPECT_EQ(shared.woke.load(), 1);
    EXPECT_EQ(t.GetExitCode(), 7u);
}

// A manual-reset event stays set for every waiter; an auto-reset one is taken by exactly one wait.
TEST(PlatformEvent, ManualAndAutoReset) {
    platform::Event manual(true, false);
    EXPECT_EQ(manual.Wait(0), WaitResult::TimedOut);
    manual.Set();
    EXPECT_EQ(manual.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(manual.Wait(0), WaitResult::Signalled);
    manual.Reset();
    EXPECT_EQ(manual.Wait(1), WaitResult::TimedOut);

    platform::Event automatic(false, true);
    EXPECT_EQ(automatic.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(automatic.Wait(0), WaitResult::TimedOut);
    automatic.Set();
    automatic.Set();
    EXPECT_EQ(automatic.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(automatic.Wait(0), WaitResult::TimedOut);
}

namespace {
struct SectionShared {
    platform::CriticalSection section{100};
    platform::Event held{true, false};
    platform::Event release{true, false};
    bool otherGotIt = true;
};
} // namespace

// The holder may enter again without deadlocking, and the section stays held until every Enter was left.
TEST(PlatformCriticalSection, ReentrantForTheHolderExclusiveForOthers) {
    SectionShared shared;
    shared.section.Enter();
    shared.section.Enter();
    ASSERT_TRUE(shared.section.TryEnter());
    shared.section.Leave();
    shared.section.Leave();
    // Another thread tries the section once and records whether it got in.
    const auto otherTries = [&shared] {
        platform::Thread other;
        const bool started = other.Start(
            [](void* p) -> uint32_t {
                auto* s = static_cast<SectionShared*>(p);
                s->otherGotIt = s->section.TryEnter();
                if (s->otherGotIt)
                    s->section.Leave();
                return 0;
            },
            &shared);
        return started && other.Wait(platform::kWaitInfinite) == WaitResult::Signalled;
    };
    // Still held once: another thread must be refused.
    ASSERT_TRUE(otherTries());
    EXPECT_FALSE(shared.otherGotIt);
    shared.section.Leave();
    ASSERT_TRUE(otherTries());
    EXPECT_TRUE(shared.otherGotIt);
}

// Plain increments under the section from several threads must all survive.
TEST(PlatformCriticalSection, ExcludesConcurrentWriters) {
    struct Shared {
        platform::CriticalSection section{4000};
        int counter = 0;
    } shared;
    constexpr int kThreads = 4, kRounds = 20000;
    platform::Thread threads[kThreads];
    for (platform::Thread& t : threads)
        ASSERT_TRUE(t.Start(
            [](void* p) -> uint32_t {
                auto* s = static_cast<Shared*>(p);
                for (int i = 0; i < kRounds; ++i) {
                    s->section.Enter();
                    ++s->counter;
                    s->section.Leave();
                }
                return 0;
            },
            &shared));
    platform::Thread* list[kThreads] = {&threads[0], &threads[1], &threads[2], &threads[3]};
    EXPECT_EQ(platform::Thread::WaitAll(list, kThreads, platform::kWaitInfinite), WaitResult::Signalled);
    EXPECT_EQ(shared.counter, kThreads * kRounds);
}

TEST(PlatformThread, StartsOnceAndWaitsReportState) {
    platform::Thread never;
    EXPECT_EQ(never.Wait(0), WaitResult::Failed);

    platform::Event go(true, false);
    platform::Thread t;
    ASSERT_TRUE(t.Start(
        [](void* p) -> uint32_t {
            static_cast<platform::Event*>(p)->Wait(platform::kWaitInfinite);
            return 3;
        },
        &go));
    EXPECT_FALSE(t.Start([](void*) -> uint32_t { return 0; }, nullptr));
    EXPECT_EQ(t.Wait(0), WaitResult::TimedOut);
    EXPECT_EQ(t.Wait(1), WaitResult::TimedOut);
    platform::Thread* list[] = {&t, &never};
    EXPECT_EQ(platform::Thread::WaitAll(list, 2, 1), WaitResult::TimedOut);
    go.Set();
    EXPECT_EQ(platform::Thread::WaitAll(list, 2, platform::kWaitInfinite), WaitResult::Signalled);
    EXPECT_TRUE(t.HasFinished());
    EXPECT_EQ(t.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(t.GetExitCode(), 3u);
}

// Ids tell threads apart and stay fixed for a thread.
TEST(PlatformThread, CurrentThreadIdIsStableAndDistinct) {
    const uint64_t mine = platform::GetCurrentThreadId();
    EXPECT_EQ(platform::GetCurrentThreadId(), mine);
    struct Shared {
        uint64_t id = 0;
    } shared;
    platform::Thread t;
    ASSERT_TRUE(t.Start(
        [](void* p) -> uint32_t {
            static_cast<Shared*>(p)->id = platform::GetCurrentThreadId();
            return 0;
        },
        &shared));
    ASSERT_EQ(t.Wait(platform::kWaitInfinite), WaitResult::Signalled);
    EXPECT_NE(shared.id, 0u);
    EXPECT_NE(shared.id, mine);
}

// The millisecond clock and the counters move forward (a sleep of 2 ms is at least 2 ms later).
TEST(PlatformClock, ClocksAdvance) {
    const uint64_t c0 = platform::GetHighResCounter();
    const uint32_t m0 = platform::GetMilliseconds();
    platform::SleepMilliseconds(2);
    EXPECT_GE(platform::GetHighResCounter() - c0, platform::GetHighResFrequency() / 500);
    EXPECT_GE(platform::GetMilliseconds() - m0, 1u);
    EXPECT_GT(platform::GetHighResFrequency(), 0u);
}
