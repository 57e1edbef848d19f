// The job manager: a FIFO of job nodes under one lock, one worker per processor. Workers take jobs while
// the queue has them and sleep on a semaphore only when it is empty; a submission wakes one only when one
// sleeps, so a reader queueing the chunks of a read while the workers are busy takes no other lock.
#include "foundation/JobManager.h"

#include <atomic>
#include <new>

#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"
#include "foundation/SizeClassPool.h"
#include "foundation/Thread.h"
#include "platform/Clock.h"
#include "platform/SystemInfo.h"

struct JobManager_Async::JobNode {
    JobNode* mpNext;
    JobNode* mpPrev;
    int32_t mKind; // 0: decompress
    JobSet_Async* mpSet;
    const void* mpSource;
    uint32_t mSourceLength;
    void* mpDestination;
    uint32_t mDestinationCapacity;
};

namespace {

// How many times an idle worker looks at the queue again (with a processor pause between) before it
// sleeps: some tens of microseconds, about the gap between one read's batch and the next one's first
// chunk, so workers between two reads are not put to sleep and woken again.
constexpr uint32_t kIdleLooks = 2048;

// Job nodes come from the size-class pool of their size: the submitting thread takes them and a worker
// gives them back, each through its own cache of the pool, so a job takes no shared lock for its node
// most of the time. (The global heap serves if no pool is that large.)
SizeClassPool* NodePool(uint32_t nodeBytes) {
    static SizeClassPool* const pool = SizeClassPool::FindForSize(static_cast<int>(nodeBytes));
    return pool;
}

void* TakeNode(uint32_t nodeBytes, uint32_t alignment) {
    if (SizeClassPool* const pool = NodePool(nodeBytes))
        return pool->Alloc(static_cast<int>(nodeBytes), "JobNode");
    return GlobalHeap::Alloc(nodeBytes, alignment);
}

void GiveBackNode(void* node, uint32_t nodeBytes) {
    if (SizeClassPool* const pool = NodePool(nodeBytes))
        pool->Free(node);
    else
        GlobalHeap::Free(node);
}

std::atomic<JobDecompressFunction> sDecompress{nullptr};
std::atomic<ProcessorCountQuery> sProcessorCount{nullptr};

int32_t OsProcessorCount() {
    return static_cast<int32_t>(platform::GetProcessorCount());
}

bool RunJob(const void* source, uint32_t sourceLength, void* destination, uint32_t capacity) {
    const JobDecompressFunction f = sDecompress.load();
    return f && f(source, sourceLength, destination, capacity);
}

} // namespace

void JobManager::SetDecompressFunction(JobDecompressFunction function) {
    sDecompress.store(function);
}
void JobManager::SetProcessorCountQuery(ProcessorCountQuery query) {
    sProcessorCount.store(query);
}

void JobManager::DestroyJobSet(JobSet* set) {
    if (!set)
        return;
    set->~JobSet();
    GlobalHeap::Free(set);
}

JobManager_Async::JobManager_Async(ProcessorCountQuery query) {
    if (!query)
        query = sProcessorCount.load();
    int32_t processors = query ? query() : OsProcessorCount();
    if (processors < 1)
        processors = 1;
    mpWorkers = static_cast<Thread**>(
        GlobalHeap::Alloc(static_cast<uint32_t>(processors * sizeof(Thread*)), alignof(Thread*)));
    if (!mpWorkers) {
        ConsoleLine(eConsoleError, "JobManager") << "out of memory creating the workers";
        return;
    }
    __atomic_store_n(&mbRunning, true, __ATOMIC_RELEASE);
    for (int32_t i = 0; i < processors; ++i) {
        Thread* const thread = Thread::Create(&JobManager_Async::JobManagerAsyncWorker, this);
        if (!thread)
            break;
        if (!thread->Start()) {
            // Not retried: the other workers take its share (or submitters run jobs when none exists).
            Thread::Destroy(thread);
            continue;
        }
        mpWorkers[mWorkerCount++] = thread;
    }
    if (mWorkerCount < processors)
        ConsoleLine(eConsoleError, "JobManager")
            << "started " << mWorkerCount << " of " << processors << " workers";
}

JobManager_Async::~JobManager_Async() {
    __atomic_store_n(&mbRunning, false, __ATOMIC_RELEASE);
    if (mWorkerCount > 0)
        mWorkSemaphore.Release(static_cast<uint32_t>(mWorkerCount));
    Thread::WaitAll(mpWorkers, static_cast<uint32_t>(mWorkerCount), kThreadWaitInfinite);
    for (int32_t i = 0; i < mWorkerCount; ++i)
        Thread::Destroy(mpWorkers[i]);
    GlobalHeap::Free(mpWorkers);
    mpWorkers = nullptr;
    mWorkerCount = 0;
    // Jobs left in the queue do not run, but their sets count them finished (and failed: their
    // destinations were never filled) so no waiter hangs.
    while (JobNode* node = PopFront()) {
        JobSet_Async* const set = node->mpSet;
        GiveBackNode(node, sizeof(JobNode));
        set->FinishOne(false);
    }
    mWorkSemaphore.Close();
}

bool JobManager_Async::IsRunning() const {
    return __atomic_load_n(&mbRunning, __ATOMIC_ACQUIRE);
}

JobSet* JobManager_Async::CreateJobSet() {
    void* const memory = GlobalHeap::Alloc(sizeof(JobSet_Async), alignof(JobSet_Async));
    if (!memory) {
        ConsoleLine(eConsoleError, "JobManager") << "out of memory creating a job set";
        return nullptr;
    }
    return new (memory) JobSet_Async(this);
}

JobManager_Async::JobNode* JobManager_Async::PopFront() {
    CriticalSectionLock lock(&mQueueLock);
    JobNode* const node = mpFront;
    if (!node)
        return nullptr;
    mpFront = node->mpNext;
    if (mpFront)
        mpFront->mpPrev = nullptr;
    else
        mpBack = nullptr;
    __atomic_store_n(&mQueueCount, mQueueCount - 1, __ATOMIC_RELAXED);
    return node;
}

void JobManager_Async::Submit(JobSet_Async* set, const void* source, uint32_t sourceLength, void* destination,
                              uint32_t destinationCapacity) {
    JobNode* node = nullptr;
    if (mWorkerCount > 0) {
        if (void* const memory = TakeNode(sizeof(JobNode), alignof(JobNode)))
            node = new (memory)
                JobNode{nullptr, nullptr, 0, set, source, sourceLength, destination, destinationCapacity};
    }
    if (!node) {
        // No worker to take it (or no memory for the node): the job runs on the submitting thread.
        set->FinishOne(RunJob(source, sourceLength, destination, destinationCapacity));
        return;
    }
    {
        CriticalSectionLock lock(&mQueueLock);
        node->mpPrev = mpBack;
        if (mpBack)
            mpBack->mpNext = node;
        else
            mpFront = node;
        mpBack = node;
        // Sequentially consistent, paired with a sleeper's count and look in WaitForWork: either that
        // worker sees this job, or this submission sees the sleeper and wakes it.
        __atomic_store_n(&mQueueCount, mQueueCount + 1, __ATOMIC_SEQ_CST);
    }
    if (TakeSleeper() && !mWorkSemaphore.Release(1)) {
        // The semaphore is at its maximum, so no worker would wake for this job: run the oldest here.
        __atomic_add_fetch(&mSleepers, 1, __ATOMIC_SEQ_CST);
        if (JobNode* const oldest = PopFront()) {
            const JobNode job = *oldest;
            GiveBackNode(oldest, sizeof(JobNode));
            job.mpSet->FinishOne(
                RunJob(job.mpSource, job.mSourceLength, job.mpDestination, job.mDestinationCapacity));
        }
    }
}

bool JobManager_Async::TakeSleeper() {
    int32_t sleepers = __atomic_load_n(&mSleepers, __ATOMIC_SEQ_CST);
    while (sleepers > 0)
        if (__atomic_compare_exchange_n(&mSleepers, &sleepers, sleepers - 1, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST))
            return true;
    return false;
}

void JobManager_Async::WaitForWork() {
    for (uint32_t look = 0; look < kIdleLooks; ++look) {
        if (__atomic_load_n(&mQueueCount, __ATOMIC_RELAXED) > 0 || !IsRunning())
            return;
        platform::CpuPause();
    }
    // Counted as asleep first, then one more look: a job queued before the count rose is seen here, and
    // a submission after it takes the count and wakes a sleeper. Each count taken is one wake, and each
    // wake is taken by exactly one wait, so no wake is left over to make a later sleep return at once.
    __atomic_add_fetch(&mSleepers, 1, __ATOMIC_SEQ_CST);
    if (__atomic_load_n(&mQueueCount, __ATOMIC_SEQ_CST) == 0 && IsRunning()) {
        mWorkSemaphore.Wait();
        return;
    }
    // Not sleeping after all: the count is taken back, unless a submission took it already; then the
    // wake it gives is this worker's to take.
    if (!TakeSleeper())
        mWorkSemaphore.Wait();
}

uint32_t JobManager_Async::JobManagerAsyncWorker(void* p) {
    JobManager_Async* const manager = static_cast<JobManager_Async*>(p);
    while (manager->IsRunning()) {
        JobNode* const node = manager->PopFront();
        if (!node) {
            manager->WaitForWork();
            continue;
        }
        const JobNode job = *node;
        GiveBackNode(node, sizeof(JobNode));
        job.mpSet->FinishOne(
            RunJob(job.mpSource, job.mSourceLength, job.mpDestination, job.mDestinationCapacity));
    }
    return 0;
}

void JobSet_Async::Begin(uint32_t count) {
    mDoneEvent.Reset();
    mExpected = count;
    __atomic_store_n(&mbFailed, false, __ATOMIC_RELAXED);
    __atomic_store_n(&mOutstanding, static_cast<int32_t>(count), __ATOMIC_RELEASE);
    mAdded = 0;
}

void JobSet_Async::FinishOne(bool succeeded) {
    if (!succeeded)
        __atomic_store_n(&mbFailed, true, __ATOMIC_RELAXED);
    if (__atomic_sub_fetch(&mOutstanding, 1, __ATOMIC_ACQ_REL) == 0)
        mDoneEvent.Set();
}

void JobSet_Async::MarkJobDone() {
    ++mAdded;
    FinishOne();
}

void JobSet_Async::AddJob(const void* source, uint32_t sourceLength, void* destination,
                          uint32_t destinationCapacity) {
    ++mAdded;
    mpManager->Submit(this, source, sourceLength, destination, destinationCapacity);
}

bool JobSet_Async::Wait() {
    if (mAdded < mExpected) {
        // Part of the batch is still to come: wait only for what was submitted, by polling, since the
        // done event fires for the whole batch alone.
        for (;;) {
            const int32_t outstanding = __atomic_load_n(&mOutstanding, __ATOMIC_ACQUIRE);
            const int64_t finished = static_cast<int64_t>(mExpected) - outstanding;
            if (finished >= static_cast<int64_t>(mAdded))
                return !__atomic_load_n(&mbFailed, __ATOMIC_ACQUIRE);
            SleepMilliseconds(5);
        }
    }
    if (mExpected != 0)
        mDoneEvent.Wait();
    return !__atomic_load_n(&mbFailed, __ATOMIC_ACQUIRE);
}
