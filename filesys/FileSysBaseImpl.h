// Private state of the file-system object, shared by its source files.
#pragma once
#include "filesys/AsyncFileRequest.h"
#include "filesys/FileSysBase.h"

#include "foundation/CriticalSection.h"
#include "foundation/Ptr.h"
#include "foundation/Semaphore.h"

#include <atomic>
#include <deque>
#include <vector>

class Thread;

struct FileSysBase::Impl {
    Ptr<FileSys_Directory> mLocations[kLocationCount]; // not owned (directories are uncounted)
    std::vector<FileSys_Directory*> mSearchList;       // not owned, in search order
    std::atomic<int32_t> mLastMediaError{0};
    std::atomic<int32_t> mMediaErrorValue{1};
    // Read and set without the main lock, from the worker too (lookups make their holder current).
    std::atomic<FileSys_Directory*> mpCurrent{nullptr};

    // Lock order: queue, then I/O, then main. All three may be re-entered by their owner:
    // a callback run during delivery may queue another read.
    CriticalSection mQueueLock;
    CriticalSection mIoLock;
    CriticalSection mMainLock;

    std::vector<AsyncFileRequest*> mPending; // by deadline, earliest first
    std::deque<AsyncFileRequest*> mFinished; // in the order the worker finished them
    AsyncFileRequest* mpInFlight = nullptr;

    // Released once per queued request and once at shutdown.
    Win32Semaphore mWake{0};

    std::atomic<bool> mbRunning{false};
    Thread* mpWorker = nullptr;
    WorkerMode mMode = WorkerMode::Thread;
    int mDispatchDepth = 0;
    ClockFn mDispatchClock = nullptr;

    void Wake() { mWake.Release(1); }
};

// Holds a critical section for a scope.
using FsLock = CriticalSectionLock;

// Request records and their delivery.
AsyncFileRequest* NewAsyncRequest(const AsyncFileResult& params);
void FreeAsyncRequest(AsyncFileRequest* request);
