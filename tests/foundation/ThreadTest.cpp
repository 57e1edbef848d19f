// Engine threads: index numbering, start once, waits, joining on destruction, the main-thread record.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <vector>

#include "foundation/Event.h"
#include "foundation/Semaphore.h"
#include "foundation/Thread.h"
#include "foundation/TlsPtr.h"
#include "tests/foundation/RefusedThreadStart.h"

namespace {
// Runs real threads through their life cycle and checks what callers observe before, during and
// after a body runs. A test typically hands the body a pointer to a local object, holds the body
// on an event to fix the timing, and reads the results only after a wait or destruction has joined
// it. Such locals are declared ahead of the Thread so that they outlive it. The start gate, the
// scratch hook and the slot registry are shared by the whole process, so tests put the first two
// back and compare slot counts only with an earlier reading.
uint32_t ReturnZero(void*) {
    return 0;
}

uint32_t WaitForEvent(void* p) {
    static_cast<Win32Event*>(p)->Wait();
    return 0;
}
} // namespace

// Indices name at most 32 threads: the 33rd constructed takes the first one's index again.
TEST(Thread, IndicesRepeatAfter32) {
    Thread first(&ReturnZero, nullptr);
    std::set<int32_t> seen{first.GetIndex()};
    // Counting starts at 1 because first already holds one index; the 31 threads made here bring
    // the set to 32 distinct values.
    for (int i = 1; i < Thread::kIndexCount; ++i) {
        Thread t(&ReturnZero, nullptr);
        EXPECT_GE(t.GetIndex(), 0);
        EXPECT_LT(t.GetIndex(), Thread::kIndexCount);
        seen.insert(t.GetIndex());
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(Thread::kIndexCount));
    Thread thirtyThird(&ReturnZero, nullptr);
    EXPECT_EQ(thirtyThird.GetIndex(), first.GetIndex());
    thirtyThird.SetIndex(2);
    EXPECT_EQ(thirtyThird.GetIndex(), 2);
}

// A second Start must not create a second OS thread running the same body.
TEST(Thread, StartsAtMostOnce) {
    struct Shared {
        std::atomic<int> runs{0};
        Win32Event go;
    } shared;
    Thread t(
        [](void* p) -> uint32_t {
            auto* s = static_cast<Shared*>(p);
            s->runs.fetch_add(1);
            // Holding the body here keeps the thread alive during the second Start, so that call
            // is refused while running and the later one after the end.
            s->go.Wait();
            return 0;
        },
        &shared);
    EXPECT_FALSE(t.HasHandle());
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.HasHandle());
    EXPECT_FALSE(t.Start());
    shared.go.Set();
    EXPECT_EQ(t.Wait(kThreadWaitInfinite), 1);
    EXPECT_FALSE(t.Start());
    EXPECT_EQ(shared.runs.load(), 1);
}

TEST(Thread, WaitReportsRunningAndEnded) {
    Thread never(&ReturnZero, nullptr);
    // A thread that was never started counts as ended: Wait gives 1 at once, even with no time
    // limit. A result of 0 means the time ran out first.
    EXPECT_EQ(never.Wait(0), 1);
    EXPECT_EQ(never.Wait(kThreadWaitInfinite), 1);

    Win32Event go;
    Thread t(&WaitForEvent, &go);
    ASSERT_TRUE(t.Start());
    // This cannot race with the end of the body, which stays blocked until go is set below.
    EXPECT_TRUE(t.IsRunning());
    EXPECT_EQ(t.Wait(0), 0);
    EXPECT_EQ(t.Wait(1), 0);
    go.Set();
    EXPECT_EQ(t.Wait(kThreadWaitInfinite), 1);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.Wait(0), 1);
}

TEST(Thread, WaitAllOverNothingRunningReturnsAtOnce) {
    EXPECT_EQ(Thread::WaitAll(nullptr, 0, kThreadWaitInfinite), 1);
    Thread a(&ReturnZero, nullptr), b(&ReturnZero, nullptr);
    // Null entries and threads that were never started do not hold up the wait, so this list
    // completes even with an infinite limit.
    Thread* idle[] = {&a, nullptr, &b};
    EXPECT_EQ(Thread::WaitAll(idle, 3, kThreadWaitInfinite), 1);

    Win32Event go;
    Thread c(&WaitForEvent, &go), d(&WaitForEvent, &go);
    ASSERT_TRUE(c.Start());
    ASSERT_TRUE(d.Start());
    Thread* busy[] = {&a, &c, &d};
    EXPECT_EQ(Thread::WaitAll(busy, 3, 1), 0);
    // One Set frees both c and d because the event stays signalled; the infinite wait below relies
    // on that.
    go.Set();
    EXPECT_EQ(Thread::WaitAll(busy, 3, kThreadWaitInfinite), 1);
    EXPECT_FALSE(c.IsRunning());
    EXPECT_FALSE(d.IsRunning());
}

// Destroying a started Thread waits for its body: the body reads state that dies with its owner.
TEST(Thread, DestroyJoinsTheRunningBody) {
    struct Shared {
        Win32Event go;
        std::atomic<int> finished{0};
    } shared;
    Thread* t = Thread::Create(
        [](void* p) -> uint32_t {
            auto* s = static_cast<Shared*>(p);
            s->go.Wait();
            s->finished.store(1);
            return 0;
        },
        &shared);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->Start());
    shared.go.Set();
    // There is no Wait before this, so the body may still be short of its store; only a join
    // inside Destroy guarantees that finished reads 1.
    Thread::Destroy(t);
    EXPECT_EQ(shared.finished.load(), 1);
}

TEST(Thread, CurrentThreadAndMainThread) {
    RecordMainThread();
    EXPECT_TRUE(IsMainThread());
    // The test's own thread was not started through Thread, so it has no current object.
    EXPECT_EQ(Thread::GetCurrent(), nullptr);
    struct Shared {
        // Both fields start at the opposite of the expected result, so a body that never ran fails
        // the checks. They can be plain fields because they are read only after the wait has
        // succeeded.
        Thread* current = nullptr;
        bool main = true;
    } shared;
    Thread t(
        [](void* p) -> uint32_t {
            auto* s = static_cast<Shared*>(p);
            s->current = Thread::GetCurrent();
            s->main = IsMainThread();
            return 0;
        },
        &shared);
    ASSERT_TRUE(t.Start());
    ASSERT_EQ(t.Wait(kThreadWaitInfinite), 1);
    EXPECT_EQ(shared.current, &t);
    EXPECT_FALSE(shared.main);
}

namespace {
// The release hook is a lambda without captures, so it needs a variable of static lifetime to
// report through.
std::atomic<void*> gReleasedRecord{nullptr};
using cvtest::RefuseStart;
} // namespace

// Whatever scratch record a thread holds is handed back when the Thread goes.
TEST(Thread, ScratchRecordReleasedOnDestruction) {
    Thread::SetScratchReleaseHook([](void* record) { gReleasedRecord.store(record); });
    int record = 0;
    {
        // The thread is never started, so the record must come back from destruction alone, while
        // the hook is still installed.
        Thread t(&ReturnZero, nullptr);
        t.SetScratchRecord(&record);
    }
    Thread::SetScratchReleaseHook(nullptr);
    EXPECT_EQ(gReleasedRecord.load(), &record);
}

TEST(Thread, RefusedStartLeavesTheThreadIdle) {
    Thread::SetStartGate(&RefuseStart);
    Thread t(&ReturnZero, nullptr);
    const bool started = t.Start();
    // The gate is lifted before the second Start below, which succeeds: a refused start does not
    // use up the single start a thread gets.
    Thread::SetStartGate(nullptr);
    EXPECT_FALSE(started);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.HasHandle());
    EXPECT_EQ(t.Wait(0), 1);
    EXPECT_TRUE(t.Start());
    EXPECT_EQ(t.Wait(kThreadWaitInfinite), 1);
}

// n releases give exactly n successful takes; the counts persist across threads.
TEST(Win32Semaphore, ReleaseCountsAndTimeouts) {
    struct Case {
        uint32_t initial;
        uint32_t release;
        bool releaseOk;
        uint32_t takes;
    };
    // A release that would pass the maximum is refused whole: from 1, adding kMaximumCount leaves
    // 1 take, not a count clipped to the maximum. Releasing 0 also reports failure.
    const Case cases[] = {
        {0, 1, true, 1},
        {0, 5, true, 5},
        {2, 3, true, 5},
        {0, Win32Semaphore::kMaximumCount, true, Win32Semaphore::kMaximumCount},
        {1, Win32Semaphore::kMaximumCount, false, 1},
        {0, 0, false, 0},
    };
    for (const Case& c : cases) {
        Win32Semaphore s(c.initial);
        EXPECT_EQ(s.Release(c.release), c.releaseOk) << c.initial << "+" << c.release;
        uint32_t taken = 0;
        // The bound allows one take more than expected, so a surplus shows up: with 5 expected, a
        // sixth success ends the loop with taken at 6.
        while (taken <= c.takes && s.TryWait())
            ++taken;
        EXPECT_EQ(taken, c.takes) << c.initial << "+" << c.release;
        EXPECT_FALSE(s.Wait(1u));
    }
}

TEST(Win32Semaphore, WaiterInAnotherThreadTakesTheRelease) {
    struct Shared {
        Win32Semaphore work{0};
        Win32Semaphore done{0};
    } shared;
    Thread t(
        [](void* p) -> uint32_t {
            auto* s = static_cast<Shared*>(p);
            for (int i = 0; i < 3; ++i) {
                s->work.Wait();
                s->done.Release(1);
            }
            return 0;
        },
        &shared);
    ASSERT_TRUE(t.Start());
    // The worker may not be waiting yet; the three counts are kept until it takes them.
    shared.work.Release(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(shared.done.Wait());
    EXPECT_EQ(t.Wait(kThreadWaitInfinite), 1);
    // Three takes have already drained done, so a success here would mean the worker released more
    // than once per unit of work.
    EXPECT_FALSE(shared.done.TryWait());
}

// A manual-reset event stays signalled for every look until it is reset.
TEST(Win32Event, StaysSignalledUntilReset) {
    Win32Event e;
    EXPECT_FALSE(e.IsSignalled());
    e.Set();
    EXPECT_TRUE(e.IsSignalled());
    EXPECT_TRUE(e.IsSignalled());
    EXPECT_TRUE(e.Wait());
    e.Reset();
    EXPECT_FALSE(e.IsSignalled());
    EXPECT_FALSE(e.Wait(1u));
}

// A new engine thread starts with every slot cleared, whatever the slots held before.
TEST(TlsPtrBase, NewThreadsClearEverySlot) {
    const uint32_t before = TlsPtrBase::GetSlotCount();
    int a = 1, b = 2;
    {
        TlsPtrBase first, second;
        EXPECT_EQ(TlsPtrBase::GetSlotCount(), before + 2);
        first.SetValue(&a);
        second.SetValue(&b);
        {
            TlsPtrBase third;
            // The slot still holds a pointer when it is destroyed, and its entry must leave the
            // registry all the same.
            third.SetValue(&a);
        }
        EXPECT_EQ(TlsPtrBase::GetSlotCount(), before + 2);
        struct Shared {
            TlsPtrBase* slots[2];
            // The slots are seeded with non-null pointers so that null afterwards proves the body
            // read cleared slots.
            void* seen[2];
        } shared{{&first, &second}, {&a, &a}};
        Thread t(
            [](void* p) -> uint32_t {
                auto* s = static_cast<Shared*>(p);
                s->seen[0] = s->slots[0]->GetValue();
                s->seen[1] = s->slots[1]->GetValue();
                return 0;
            },
            &shared);
        ASSERT_TRUE(t.Start());
        ASSERT_EQ(t.Wait(kThreadWaitInfinite), 1);
        EXPECT_EQ(shared.seen[0], nullptr);
        EXPECT_EQ(shared.seen[1], nullptr);
        // The value this thread stored earlier is gone too: a value set before another thread
        // starts does not survive that start.
        EXPECT_EQ(first.GetValue(), nullptr);
    }
    EXPECT_EQ(TlsPtrBase::GetSlotCount(), before);
}

// The time-out of WaitAll covers long lists too (more threads than one wait takes at once).
TEST(Thread, WaitAllOverLongLists) {
    // A single Win32 WaitForMultipleObjects call accepts at most 64 handles, so 70 threads cannot
    // be covered by one.
    constexpr int kCount = 70;
    Win32Event go;
    std::vector<Thread*> threads;
    for (int i = 0; i < kCount; ++i) {
        threads.push_back(Thread::Create(&WaitForEvent, &go));
        ASSERT_TRUE(threads.back()->Start());
    }
    EXPECT_EQ(Thread::WaitAll(threads.data(), kCount, 1), 0);
    go.Set();
    EXPECT_EQ(Thread::WaitAll(threads.data(), kCount, kThreadWaitInfinite), 1);
    for (Thread* t : threads) {
        EXPECT_FALSE(t->IsRunning());
        // The vector holds bare pointers, so each thread made by Create must be handed to Destroy
        // here.
        Thread::Destroy(t);
    }
}
