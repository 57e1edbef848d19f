// The thread pool: a FIFO of work items under one lock, a semaphore counting them, workers on demand.
#include "foundation/ThreadPool.h"

#include <atomic>
#include <new>

#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"
#include "foundation/SizeClassPool.h"
#include "foundation/Thread.h"

struct ThreadPool_Default::WorkNode {
    WorkNode* mpNext;
    WorkItem mItem;
};

namespace {

std::atomic<ThreadPool*> sDefaultPool{nullptr};

// How long the destructor waits for the workers before it tries again to add a wake to a full semaphore.
constexpr uint32_t kFullSemaphoreRetryMilliseconds = 1;

// Work-list nodes come from the size-class pool of their size (the global heap when there is none).
SizeClassPool* WorkNodePool(int nodeSize) {
    static SizeClassPool* const pool = SizeClassPool::FindForSize(nodeSize);
    return pool;
}

} // namespace

ThreadPool* ThreadPool::GetDefault() {
    return sDefaultPool.load();
}

void ThreadPool::DestroyDefault() {
    ThreadPool* const pool = sDefaultPool.exchange(nullptr);
    if (pool) {
        pool->~ThreadPool();
        GlobalHeap::Free(pool);
    }
}

void CreateDefaultThreadPool() {
    void* memory = GlobalHeap::Alloc(sizeof(ThreadPool_Default), alignof(ThreadPool_Default));
    if (!memory) {
        ConsoleLine(eConsoleError, "ThreadPool") << "cannot create the default thread pool";
        return;
    }
    ThreadPool* const old = sDefaultPool.exchange(new (memory) ThreadPool_Default);
    if (old) {
        old->~ThreadPool();
        GlobalHeap::Free(old);
    }
}

ThreadPool_Default::ThreadPool_Default() = default;

ThreadPool_Default::~ThreadPool_Default() {
    int32_t workers;
    {
        CriticalSectionLock lock(&mLock);
        mbClosing = true;
        workers = mWorkerCount;
    }
    // One extra count per worker: after the queued items, each worker finds the list empty and ends.
    // A semaphore whose every count stands for a queued item has no room yet: the counts go in as the
    // workers take items, or no worker would ever wake to find the list empty. Workers that have all
    // ended (or a semaphore that never worked) need no more counts.
    for (int32_t i = 0; i < workers; ++i)
        while (!mWorkSemaphore.Release(1))
            if (Thread::WaitAll(mpWorkers, static_cast<uint32_t>(workers), kFullSemaphoreRetryMilliseconds) !=
                0)
                break;
    Thread::WaitAll(mpWorkers, static_cast<uint32_t>(workers), kThreadWaitInfinite);
    for (int32_t i = 0; i < mWorkerCount; ++i)
        Thread::Destroy(mpWorkers[i]);
    GlobalHeap::Free(mpWorkers);
    mpWorkers = nullptr;
    mWorkerCount = 0;
    // Only items queued while no worker was left can remain; they run here rather than vanish.
    WorkItem item;
    while (TakeFront(&item))
        item.mCallback(item.mpUserData);
    mWorkSemaphore.Close();
}

// The settings may be read and changed from any thread.
int32_t ThreadPool_Default::GetIdleCount() {
    return __atomic_load_n(&mMaxThreads, __ATOMIC_ACQUIRE) - __atomic_load_n(&mBusy, __ATOMIC_ACQUIRE);
}
int32_t ThreadPool_Default::GetThreadCountSetting() {
    return __atomic_load_n(&mThreadCountSetting, __ATOMIC_ACQUIRE);
}
int32_t ThreadPool_Default::GetMaxThreads() {
    return __atomic_load_n(&mMaxThreads, __ATOMIC_ACQUIRE);
}
bool ThreadPool_Default::SetThreadCountSetting(int32_t count) {
    __atomic_store_n(&mThreadCountSetting, count, __ATOMIC_RELEASE);
    return true;
}
bool ThreadPool_Default::SetMaxThreads(int32_t count) {
    __atomic_store_n(&mMaxThreads, count, __ATOMIC_RELEASE);
    return true;
}

int32_t ThreadPool_Default::GetWorkerCount() {
    CriticalSectionLock lock(&mLock);
    return mWorkerCount;
}

bool ThreadPool_Default::AddThread() {
    if (mbClosing)
        return false;
    if (mWorkerCount == mWorkerCapacity) {
        const int32_t grow = mWorkerCapacity > 10 ? mWorkerCapacity : 10;
        void* const grown =
            GlobalHeap::Realloc(mpWorkers, static_cast<uint32_t>((mWorkerCapacity + grow) * sizeof(Thread*)));
        if (!grown)
            return false;
        mpWorkers = static_cast<Thread**>(grown);
        mWorkerCapacity += grow;
    }
    Thread* const thread = Thread::Create(&ThreadPool_Default::WorkerLoop, this);
    if (!thread)
        return false;
    if (!thread->Start()) {
        // A worker that never ran is not kept: the next queued item tries again.
        Thread::Destroy(thread);
        ConsoleLine(eConsoleError, "ThreadPool") << "cannot start a worker thread";
        return false;
    }
    mpWorkers[mWorkerCount++] = thread;
    return true;
}

void ThreadPool_Default::FreeNode(WorkNode* node) {
    SizeClassPool* const pool = WorkNodePool(sizeof(WorkNode));
    if (pool)
        pool->Free(node);
    else
        GlobalHeap::Free(node);
}

bool ThreadPool_Default::TakeFront(WorkItem* item) {
    WorkNode* node;
    {
        CriticalSectionLock lock(&mLock);
        node = mpHead;
        if (!node)
            return false;
        mpHead = node->mpNext;
        if (!mpHead)
            mpTail = nullptr;
    }
    *item = node->mItem;
    FreeNode(node);
    return true;
}

bool ThreadPool_Default::QueueWorkItem(WorkItemCallback callback, void* userData) {
    if (!callback)
        return false;
    SizeClassPool* const pool = WorkNodePool(sizeof(WorkNode));
    void* const memory = pool ? pool->Alloc(sizeof(WorkNode), "ThreadPool")
                              : GlobalHeap::Alloc(sizeof(WorkNode), alignof(WorkNode));
    if (!memory) {
        ConsoleLine(eConsoleError, "ThreadPool") << "out of memory queuing a work item";
        return false;
    }
    WorkNode* const node = new (memory) WorkNode{nullptr, WorkItem{callback, userData}};
    int32_t workers;
    {
        CriticalSectionLock lock(&mLock);
        if (mpTail)
            mpTail->mpNext = node;
        else
            mpHead = node;
        mpTail = node;
        // Every existing worker is busy (or there is none yet): one more, up to the maximum. Decided
        // under the lock so that two queuing threads never grow the worker array at once.
        if (mWorkerCount < GetMaxThreads() && mWorkerCount == __atomic_load_n(&mBusy, __ATOMIC_ACQUIRE))
            AddThread();
        workers = mWorkerCount;
    }
    if (workers == 0 || !mWorkSemaphore.Release(1)) {
        // No worker will ever wake for this item (none could be started, or the semaphore is at its
        // maximum): the caller runs the oldest item itself rather than leave it waiting forever.
        WorkItem item;
        if (TakeFront(&item))
            item.mCallback(item.mpUserData);
    }
    return true;
}

uint32_t ThreadPool_Default::WorkerLoop(void* p) {
    ThreadPool_Default* const pool = static_cast<ThreadPool_Default*>(p);
    for (;;) {
        pool->mWorkSemaphore.Wait();
        WorkNode* node;
        {
            CriticalSectionLock lock(&pool->mLock);
            node = pool->mpHead;
            if (!node) {
                if (pool->mbClosing)
                    return 0;
                continue;
            }
            pool->mpHead = node->mpNext;
            if (!pool->mpHead)
                pool->mpTail = nullptr;
        }
        const WorkItem item = node->mItem;
        pool->FreeNode(node);
        __atomic_add_fetch(&pool->mBusy, 1, __ATOMIC_ACQ_REL);
        item.mCallback(item.mpUserData);
        __atomic_sub_fetch(&pool->mBusy, 1, __ATOMIC_ACQ_REL);
    }
}
