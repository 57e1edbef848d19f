// The thread pool: workers on demand, FIFO order, idle counts, inline fallback, draining on destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/Event.h"
#include "foundation/Semaphore.h"
#include "foundation/Thread.h"
#include "foundation/ThreadPool.h"
#include "tests/foundation/RefusedThreadStart.h"

namespace {

// Items append their number; the first may be held at a gate so that the rest queue behind it.
struct PoolRecorder {
    std::mutex mutex;
    std::vector<int> order;
    Win32Event gate;
    Win32Semaphore started{0};
};

struct PoolItem {
    PoolRecorder* recorder;
    int number;
    bool holdAtGate;
};

void RecordItem(void* p) {
    PoolItem* const item = static_cast<PoolItem*>(p);
    item->recorder->started.Release(1);
    if (item->holdAtGate)
        item->recorder->gate.Wait();
    std::lock_guard<std::mutex> lock(item->recorder->mutex);
    item->recorder->order.push_back(item->number);
}

using cvtest::RefuseStart;

} // namespace

// One worker by default, created by the first item; items run in queue order, and every item queued
// before destruction has run when the destructor returns.
TEST(ThreadPool, DefaultRunsItemsInOrderOnOneWorker) {
    PoolRecorder recorder;
    std::vector<PoolItem> items;
    for (int i = 0; i < 20; ++i)
        items.push_back(PoolItem{&recorder, i, i == 0});
    {
        ThreadPool_Default pool;
        EXPECT_EQ(pool.GetWorkerCount(), 0);
        EXPECT_EQ(pool.GetMaxThreads(), 1);
        EXPECT_EQ(pool.GetThreadCountSetting(), 1);
        EXPECT_EQ(pool.GetIdleCount(), 1);
        ASSERT_TRUE(pool.QueueWorkItem(&RecordItem, &items[0]));
        recorder.started.Wait();
        EXPECT_EQ(pool.GetIdleCount(), 0);
        for (size_t i = 1; i < items.size(); ++i)
            ASSERT_TRUE(pool.QueueWorkItem(&RecordItem, &items[i]));
        EXPECT_EQ(pool.GetWorkerCount(), 1);
        recorder.gate.Set();
    }
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(recorder.order, expected);
}

// With a higher maximum, each item that finds every worker busy adds one, up to the maximum.
TEST(ThreadPool, GrowsToTheMaximumOnly) {
    PoolRecorder recorder;
    PoolItem items[4] = {
        {&recorder, 0, true}, {&recorder, 1, true}, {&recorder, 2, true}, {&recorder, 3, false}};
    {
        ThreadPool_Default pool;
        ASSERT_TRUE(pool.SetMaxThreads(3));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(pool.QueueWorkItem(&RecordItem, &items[i]));
            recorder.started.Wait(); // the worker is busy before the next item decides
        }
        EXPECT_EQ(pool.GetWorkerCount(), 3);
        EXPECT_EQ(pool.GetIdleCount(), 0);
        ASSERT_TRUE(pool.QueueWorkItem(&RecordItem, &items[3]));
        EXPECT_EQ(pool.GetWorkerCount(), 3);
        // Every worker is held at the gate, so the fourth item cannot have started.
        EXPECT_FALSE(recorder.started.TryWait());
        recorder.gate.Set();
    }
    std::sort(recorder.order.begin(), recorder.order.end());
    EXPECT_EQ(recorder.order, (std::vector<int>{0, 1, 2, 3}));
}

// Items that queue further items during destruction are still drained.
TEST(ThreadPool, ItemsQueuedByItemsRunBeforeDestructionEnds) {
    struct Chain {
        ThreadPool* pool;
        std::atomic<int> left;
        std::atomic<int> ran{0};
    };
    ThreadPool_Default* pool = new ThreadPool_Default;
    Chain chain{pool, 50};
    ASSERT_TRUE(pool->QueueWorkItem(
        [](void* p) {
            static void (*const step)(void*) = [](void* q) {
                Chain* const c = static_cast<Chain*>(q);
                c->ran.fetch_add(1);
                if (c->left.fetch_sub(1) > 1)
                    c->pool->QueueWorkItem(step, c);
            };
            step(p);
        },
        &chain));
    delete pool;
    EXPECT_EQ(chain.ran.load(), 50);
}

// So many items queued behind a held one that every count of the work semaphore stands for an item: the
// destructor's wake for the worker finds no room at first, and still the worker runs them all and ends.
TEST(ThreadPool, DestructionWithTheSemaphoreFullEnds) {
    constexpr int kItems = int(Win32Semaphore::kMaximumCount) + 10;
    PoolRecorder recorder;
    PoolItem held{&recorder, 0, true};
    std::atomic<int> ran{0};
    ThreadPool_Default* const pool = new ThreadPool_Default;
    ASSERT_TRUE(pool->QueueWorkItem(&RecordItem, &held));
    recorder.started.Wait();
    for (int i = 0; i < kItems; ++i)
        ASSERT_TRUE(
            pool->QueueWorkItem([](void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); }, &ran));
    // The gate opens a little later, when the destructor has tried to wake the worker (opened earlier,
    // it would only let the worker make room first).
    std::thread opener([&recorder] {
        SleepMilliseconds(200);
        recorder.gate.Set();
    });
    Win32Event destroyed;
    std::thread destroyer([pool, &destroyed] {
        delete pool;
        destroyed.Set();
    });
    opener.join();
    const bool ended = destroyed.Wait(60000);
    EXPECT_TRUE(ended) << "the destructor still waits for its worker";
    if (!ended)
        std::_Exit(1); // the stuck destructor would keep the test program from ending
    destroyer.join();
    EXPECT_EQ(ran.load(), kItems);
    EXPECT_EQ(recorder.order, std::vector<int>{0});
}

// When no worker can exist (maximum 0, or every start refused) the item runs on the caller instead of
// waiting forever.
TEST(ThreadPool, RunsInlineWhenNoWorkerExists) {
    struct Case {
        const char* name;
        int32_t maxThreads;
        bool refuseStarts;
    };
    const Case cases[] = {{"maximum 0", 0, false}, {"start refused", 1, true}};
    for (const Case& c : cases) {
        PoolRecorder recorder;
        PoolItem a{&recorder, 1, false}, b{&recorder, 2, false};
        ThreadPool_Default pool;
        pool.SetMaxThreads(c.maxThreads);
        if (c.refuseStarts)
            Thread::SetStartGate(&RefuseStart);
        EXPECT_TRUE(pool.QueueWorkItem(&RecordItem, &a));
        EXPECT_TRUE(pool.QueueWorkItem(&RecordItem, &b));
        Thread::SetStartGate(nullptr);
        EXPECT_EQ(pool.GetWorkerCount(), 0) << c.name;
        EXPECT_EQ(recorder.order, (std::vector<int>{1, 2})) << c.name;
    }
}

TEST(ThreadPool, DefaultPoolLifetime) {
    EXPECT_EQ(ThreadPool::GetDefault(), nullptr);
    CreateDefaultThreadPool();
    ThreadPool* const pool = ThreadPool::GetDefault();
    ASSERT_NE(pool, nullptr);
    Win32Event ran;
    ASSERT_TRUE(pool->QueueWorkItem([](void* p) { static_cast<Win32Event*>(p)->Set(); }, &ran));
    EXPECT_TRUE(ran.Wait());
    EXPECT_TRUE(pool->SetThreadCountSetting(4));
    EXPECT_EQ(pool->GetThreadCountSetting(), 4);
    ThreadPool::DestroyDefault();
    EXPECT_EQ(ThreadPool::GetDefault(), nullptr);
    ThreadPool::DestroyDefault();
}
