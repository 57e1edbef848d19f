// Private state of the file-system object, shared by its source files.
#pragma once
#include "filesys/AsyncFileRequest.h"
#include "filesys/FileSysBase.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct FileSysBase::Impl {
    FileSys_Directory* mLocations[kLocationCount] = {};   // not owned
    std::vector<FileSys_Directory*> mSearchList;          // not owned, in search order
    std::atomic<int32_t> mLastMediaError{0};
    std::atomic<int32_t> mMediaErrorValue{1};
    std::atomic<FileSys_Directory*> mpCurrent{nullptr};

    // Lock order: queue, then I/O, then main. All three may be re-entered by their owner:
    // a callback run during delivery may queue another read.
    std::recursive_mutex mQueueLock;
    std::recursive_mutex mIoLock;
    std::recursive_mutex mMainLock;

    std::vector<AsyncFileRequest*> mPending;   // by deadline, earliest first
    std::deque<AsyncFileRequest*> mFinished;   // in the order the worker finished them
    AsyncFileRequest* mpInFlight = nullptr;

    // Wake-up count of the worker: one per queued request, one at shutdown.
    std::mutex mWakeLock;
    std::condition_variable mWake;
    int mWakeCount = 0;

    std::atomic<bool> mbRunning{false};
    std::thread mWorker;
    WorkerMode mMode = WorkerMode::Thread;
    int mDispatchDepth = 0;
    ClockFn mDispatchClock = nullptr;

    void Wake();
    // Waits for a wake-up; false when the file system is shutting down.
    bool WaitForWork();
};

// Request records and their delivery.
AsyncFileRequest* NewAsyncRequest(const AsyncFileResult& params);
void FreeAsyncRequest(AsyncFileRequest* request);
