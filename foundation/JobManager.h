// The job manager: one worker per processor runs short decompression jobs; a job set waits for a batch.
#pragma once
#include <cstdint>

#include "foundation/CriticalSection.h"
#include "foundation/Event.h"
#include "foundation/Semaphore.h"

class Thread;
class JobSet;
class JobSet_Async;

// A decompression job: inflate source (sourceLength bytes) into destination, at most
// destinationCapacity bytes. False when the data did not decode as expected: the job's set then
// reports the batch as failed, so that damaged data never passes for good bytes.
using JobDecompressFunction = bool (*)(const void* source, uint32_t sourceLength, void* destination,
                                       uint32_t destinationCapacity);
// How many processors there are (below 1 counts as 1).
using ProcessorCountQuery = int32_t (*)();

class JobManager {
public:
    virtual ~JobManager() = default;
    // A new set bound to this manager; the caller owns it and deletes it with DestroyJobSet.
    virtual JobSet* CreateJobSet() = 0;
    static void DestroyJobSet(JobSet* set);

    // The decompressor every job runs; installed by the layer that owns the compression format.
    static void SetDecompressFunction(JobDecompressFunction function);
    // Where managers built without an explicit query take their processor count; installed by the
    // platform layer (null: the operating system's count).
    static void SetProcessorCountQuery(ProcessorCountQuery query);
};

class JobSet {
public:
    virtual ~JobSet() = default;
    // Starts a batch of count pieces; each is later added as a job or marked done by the caller.
    virtual void Begin(uint32_t count) = 0;
    // Returns when every piece submitted so far has finished (the whole batch once it is all in).
    // False when a job of the batch failed (or no decompressor was installed).
    virtual bool Wait() = 0;
    // A piece of the batch the caller finished itself.
    virtual void MarkJobDone() = 0;
    virtual void AddJob(const void* source, uint32_t sourceLength, void* destination,
                        uint32_t destinationCapacity) = 0;
};

class JobManager_Async : public JobManager {
public:
    // query null: the installed processor count query.
    explicit JobManager_Async(ProcessorCountQuery query = nullptr);
    // Stops and joins the workers; jobs still queued do not run (their sets count them as finished).
    ~JobManager_Async() override;
    JobManager_Async(const JobManager_Async&) = delete;
    JobManager_Async& operator=(const JobManager_Async&) = delete;

    JobSet* CreateJobSet() override;

    int32_t GetWorkerCount() const { return mWorkerCount; }
    bool IsRunning() const;

private:
    friend class JobSet_Async;
    struct JobNode;

    static uint32_t JobManagerAsyncWorker(void* manager);
    // Queues a job for set, or runs it at once when no worker exists.
    void Submit(JobSet_Async* set, const void* source, uint32_t sourceLength, void* destination,
                uint32_t destinationCapacity);
    JobNode* PopFront(); // takes the oldest node (null when empty), under the queue lock
    // A worker that found the queue empty: it looks again for a short while, then sleeps until a job
    // is submitted (or the manager stops).
    void WaitForWork();
    // One sleeping worker's count taken for a wake (false when none sleeps).
    bool TakeSleeper();

    bool mbRunning = false; // atomic
    Thread** mpWorkers = nullptr;
    int32_t mWorkerCount = 0;
    CriticalSection mQueueLock;
    JobNode* mpFront = nullptr; // oldest
    JobNode* mpBack = nullptr;  // newest
    int32_t mQueueCount = 0;    // changed under the queue lock, read without it
    int32_t mSleepers = 0;      // workers asleep on the semaphore, or about to be, and not yet woken; atomic
    Win32Semaphore mWorkSemaphore{0}; // released for a new job only while a worker sleeps
};

class JobSet_Async : public JobSet {
public:
    explicit JobSet_Async(JobManager_Async* manager) : mpManager(manager) {}
    // Closes the done event; the batch must be over (Wait returned, or nothing was begun).
    ~JobSet_Async() override { mDoneEvent.Close(); }

    void Begin(uint32_t count) override;
    bool Wait() override;
    void MarkJobDone() override;
    void AddJob(const void* source, uint32_t sourceLength, void* destination,
                uint32_t destinationCapacity) override;

    // One finished piece: the thread whose decrement reaches 0 sets the done event. A failed piece
    // marks the batch failed first, so the waiter sees it.
    void FinishOne(bool succeeded = true);

private:
    JobManager_Async* mpManager;
    Win32Event mDoneEvent;
    uint32_t mExpected = 0;
    int32_t mOutstanding = 0; // changed only atomically
    uint32_t mAdded = 0;      // the submitting thread's own count
    bool mbFailed = false;    // a job of the batch failed; changed only atomically
};
