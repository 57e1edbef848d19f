// The thread pool: work items (a function and a pointer) run in order on workers made on demand.
#pragma once
#include <cstdint>

#include "foundation/CriticalSection.h"
#include "foundation/Semaphore.h"

class Thread;

using WorkItemCallback = void (*)(void* userData);

class ThreadPool {
public:
    virtual ~ThreadPool() = default;
    // The maximum thread count minus the workers running an item.
    virtual int32_t GetIdleCount() = 0;
    // A setting kept for callers; the pool itself does not use it.
    virtual int32_t GetThreadCountSetting() = 0;
    virtual int32_t GetMaxThreads() = 0;
    virtual bool SetThreadCountSetting(int32_t count) = 0;
    virtual bool SetMaxThreads(int32_t count) = 0;
    // Queues one item; callable from any thread, also from inside an item.
    virtual bool QueueWorkItem(WorkItemCallback callback, void* userData) = 0;

    // The engine's pool: null before CreateDefaultThreadPool and after DestroyDefault.
    static ThreadPool* GetDefault();
    static void DestroyDefault();
};

// Creates the engine's pool (replacing and deleting an earlier one).
void CreateDefaultThreadPool();

class ThreadPool_Default : public ThreadPool {
public:
    struct WorkItem {
        WorkItemCallback mCallback = nullptr;
        void* mpUserData = nullptr;
    };

    ThreadPool_Default();
    // Runs every item still queued, then stops and joins the workers.
    ~ThreadPool_Default() override;

    int32_t GetIdleCount() override;
    int32_t GetThreadCountSetting() override;
    int32_t GetMaxThreads() override;
    bool SetThreadCountSetting(int32_t count) override;
    bool SetMaxThreads(int32_t count) override;
    bool QueueWorkItem(WorkItemCallback callback, void* userData) override;

    // Workers that exist (each was started).
    int32_t GetWorkerCount();

private:
    struct WorkNode;

    static uint32_t WorkerLoop(void* pool);
    bool AddThread();               // under mLock
    bool TakeFront(WorkItem* item); // under mLock inside
    void FreeNode(WorkNode* node);

    int32_t mThreadCountSetting = 1; // atomic
    int32_t mMaxThreads = 1;         // atomic
    bool mbClosing = false;          // under mLock
    int32_t mBusy = 0;               // atomic
    Thread** mpWorkers = nullptr;    // under mLock
    int32_t mWorkerCount = 0;
    int32_t mWorkerCapacity = 0;
    WorkNode* mpHead = nullptr; // the work list, oldest first, under mLock
    WorkNode* mpTail = nullptr;
    Win32Semaphore mWorkSemaphore{0};
    CriticalSection mLock;
};
