// Asynchronous reads: the deadline-ordered queue, the worker's reads and the per-frame delivery.
#include "filesys/AsyncFileRequest.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/FileSysBaseImpl.h"
#include "filesys/PathName.h"
#include "foundation/FrameTiming.h"
#include "foundation/GlobalHeap.h"
#include "foundation/MetaTypeSeam.h"
#include "foundation/SizeClassPool.h"
#include "foundation/Thread.h"
#include "platform/FileRing.h"
#include "platform/FileSystem.h"
#include "platform/ResolvedFolders.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

SizeClassPool* RequestPool() {
    static SizeClassPool* const pool = SizeClassPool::FindForSize(static_cast<int>(sizeof(AsyncFileRequest)));
    return pool;
}

void Deliver(AsyncFileRequest* request, bool done) {
    // The request has left every list: its own parameters are the result the callbacks see.
    request->mParams.mbDone = done;
    request->mCallbacks.Call(&request->mParams, MetaTypeSeam<AsyncFileResult>::Get());
    FreeAsyncRequest(request);
}

// "Everything from the offset on" of a file of `size` bytes, with sizes past 2 GB clipped like the file
// object clips them.
int32_t BytesAfter(int64_t size, int32_t offset) {
    const int64_t clipped = size < INT32_MAX ? size : INT32_MAX;
    return clipped > offset ? static_cast<int32_t>(clipped - offset) : 0;
}

// Gives the request a buffer of its size from the global heap, unless it has one. False when none could
// be had.
bool EnsureBuffer(AsyncFileRequest& request) {
    AsyncFileResult& p = request.mParams;
    if (p.mpBuffer || p.mSize == 0)
        return true;
    p.mpBuffer = GlobalHeap::Alloc(static_cast<uint32_t>(p.mSize), 32);
    request.mbOwnsBuffer = p.mpBuffer != nullptr;
    return p.mpBuffer != nullptr;
}

// Gives back a buffer the file system allocated; a caller's buffer stays.
void ReleaseOwnBuffer(AsyncFileRequest& request) {
    if (!request.mbOwnsBuffer)
        return;
    GlobalHeap::Free(request.mParams.mpBuffer);
    request.mParams.mpBuffer = nullptr;
    request.mbOwnsBuffer = false;
}

// Reads exactly `expected` bytes at the request's offset into its buffer (its own, taken now, unless the
// caller gave one) through `read(buffer, count, offset)`. True when the read gave exactly that many, which
// settles the request as done; false, with the request as it came, otherwise.
template <class Read> bool ReadExpected(AsyncFileRequest& request, int32_t expected, Read read) {
    AsyncFileResult& p = request.mParams;
    const int32_t given = p.mSize;
    p.mSize = expected;
    if (EnsureBuffer(request) && read(p.mpBuffer, p.mSize, p.mOffset) == p.mSize) {
        request.mbDone = true;
        return true;
    }
    ReleaseOwnBuffer(request);
    p.mSize = given;
    return false;
}

// A read to the end at the size the queueing lookup saw, with no size query: one positioned read asks a
// byte more than that size leaves after the offset, and only a read that ends exactly there proves the
// file still ends where it did (a plain file reads short only at its end). True when that settled the
// read; false, with the request as it came, when the file changed since (or that much memory was not to
// be had, or the read failed): its size at reading time decides then.
bool ReadToHintedEnd(AsyncFileRequest& request, platform::File& file) {
    return ReadExpected(request, BytesAfter(request.mSizeHint, request.mParams.mOffset),
                        [&](void* buffer, int32_t count, int32_t offset) {
                            return file.ReadAtProbingEnd(buffer, count, offset);
                        });
}

// The whole read of a file at the path its lookup found (open, read, close) as one request to the kernel,
// for the reads that need no size query: to the end at the size seen when it was queued (proved by the
// probing byte, as ReadToHintedEnd does) or of a size the caller gave. True when that settled the read;
// false, with the request as it came, when the file did not give exactly those bytes: the plain way then
// reads it and tells why. The thread must have a ring.
bool ReadInOneCall(AsyncFileRequest& request, bool hinted) {
    AsyncFileResult& p = request.mParams;
    return ReadExpected(request, hinted ? BytesAfter(request.mSizeHint, p.mOffset) : p.mSize,
                        [&](void* buffer, int32_t count, int32_t offset) {
                            return platform::ReadFileInOneCall(request.mOsPath, buffer, count, offset,
                                                               hinted);
                        });
}

// Reads a request by the path its lookup found when it was queued, while nothing that could change the
// answer of that lookup has happened since. False when the read must look the name up again: no path,
// something changed, or the file is missing there (gone or renamed). A file that is there but cannot be
// opened settles the read as not done, as the folder's own open would: it is never replaced by a case
// twin. Opens, reads at the offset and closes (in one call to the kernel where the thread has a ring for
// it); a read to the end asks the size only when the size seen at queueing no longer holds.
bool ReadByFoundPath(AsyncFileRequest& request) {
    AsyncFileResult& p = request.mParams;
    if (request.mOsPath.empty() || request.mMountGeneration != FileSys_Directory::GetMountGeneration() ||
        request.mDiskGeneration != platform::GetResolvedFolderGeneration())
        return false;
    const bool toEnd = p.mSize == 0;
    // Only into a buffer of its own (a caller's buffer is filled with exactly the bytes the file holds),
    // and for sizes that need no clipping.
    bool hinted = toEnd && !p.mpBuffer && request.mSizeHint >= 0 && request.mSizeHint < INT32_MAX;
    if ((hinted || !toEnd) && platform::HasFileRing()) {
        if (ReadInOneCall(request, hinted))
            return true;
        // The file is not as it was when the read was queued (or is gone): its size now decides.
        hinted = false;
    }
    platform::File file;
    int64_t size = 0;
    if (!file.OpenToRead(request.mOsPath, toEnd && !hinted ? &size : nullptr))
        return !platform::LastErrorIsMissing();
    if (hinted && (ReadToHintedEnd(request, file) || !file.GetSizeToRead(size)))
        return true;
    if (toEnd)
        p.mSize = BytesAfter(size, p.mOffset);
    if (!EnsureBuffer(request))
        return true;
    // A short read is not done: the caller would otherwise take missing bytes for data.
    request.mbDone = p.mSize == 0 || file.ReadAt(p.mpBuffer, p.mSize, p.mOffset) == p.mSize;
    return true;
}

template <class Queue> bool Unlink(Queue& list, AsyncFileRequest* request) {
    auto it = std::find(list.begin(), list.end(), request);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// Moves every request that pick accepts from list to the end of taken, keeping their order.
template <class Queue, class Pick>
void TakeIf(Queue& list, std::vector<AsyncFileRequest*>& taken, Pick pick) {
    for (auto it = list.begin(); it != list.end();) {
        if (pick(*it)) {
            taken.push_back(*it);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

// Earliest deadline first; a newcomer goes ahead of requests with an equal deadline.
void InsertByDeadline(std::vector<AsyncFileRequest*>& pending, AsyncFileRequest* request) {
    auto it = std::find_if(pending.begin(), pending.end(), [&](const AsyncFileRequest* other) {
        return !(other->mParams.mDeadline < request->mParams.mDeadline);
    });
    pending.insert(it, request);
}

} // namespace

void FileSysBase::PerformAsyncRead(AsyncFileRequest& request) {
    request.mbDone = false;
    AsyncFileResult& p = request.mParams;
    if (p.mOffset < 0 || p.mSize < 0 || ReadByFoundPath(request))
        return;
    FileInterface* file = nullptr;
    {
        // Directories are consulted under the main lock, like every front-end lookup; the bytes
        // are read outside it.
        FsLock lock(&mpImpl->mMainLock);
        // The name was checked when it was queued.
        file = OpenHeldFile(FindHolder(p.mFileName), p.mFileName, eFileRead);
    }
    if (!file)
        return;
    bool ok = true;
    if (p.mOffset != 0)
        ok = file->Seek(p.mOffset, eSeekBegin) == p.mOffset;
    if (ok && p.mSize == 0) {
        // "Everything from the offset on": the bytes that exist, so the read can complete.
        const int32_t size = file->GetSize();
        p.mSize = size > p.mOffset ? size - p.mOffset : 0;
    }
    ok = ok && EnsureBuffer(request);
    // A short read is not done: the caller would otherwise take missing bytes for data.
    if (ok)
        request.mbDone = p.mSize == 0 || file->Read(p.mpBuffer, p.mSize) == p.mSize;
    CloseFile(file);
}

AsyncFileResult::AsyncFileResult() : mDeadline(static_cast<float>(FileSysBase::GetFrameTime() + 1.0)) {}

void AsyncFileResult::SetDelay(float seconds) {
    mDeadline = static_cast<float>(FileSysBase::GetFrameTime() + seconds);
}

AsyncFileRequest* NewAsyncRequest(const AsyncFileResult& params) {
    SizeClassPool* pool = RequestPool();
    void* block = pool ? pool->Alloc(static_cast<int>(sizeof(AsyncFileRequest)), "AsyncFileRequest")
                       : ::operator new(sizeof(AsyncFileRequest), std::nothrow);
    if (!block)
        return nullptr;
    AsyncFileRequest* request = new (block) AsyncFileRequest;
    request->mParams = params;
    request->mParams.mbDone = false;
    return request;
}

void FreeAsyncRequest(AsyncFileRequest* request) {
    if (!request)
        return;
    if (request->mbOwnsBuffer && request->mParams.mpBuffer)
        GlobalHeap::Free(request->mParams.mpBuffer);
    request->~AsyncFileRequest();
    if (SizeClassPool* pool = RequestPool())
        pool->Free(request);
    else
        ::operator delete(request);
}

AsyncFileRequest* FileSysBase::QueueAsyncRead(const AsyncFileResult& params) {
    // ExistFile's lookup, keeping where a plain folder found the file. The generations are read first: a
    // change made while the lookup runs leaves the path unused.
    const String& name = params.mFileName;
    const uint64_t mounts = FileSys_Directory::GetMountGeneration();
    const uint64_t disk = platform::GetResolvedFolderGeneration();
    FileOnDisk found;
    if (!LocateHolder(name, found))
        return nullptr;
    AsyncFileRequest* request = NewAsyncRequest(params);
    if (!request)
        return nullptr;
    // A name with a folder part is opened by the sub-folder's own directory (OpenHeldFile), not always
    // where the holder found it: such reads look the name up again.
    if (pathname::Directory(name).empty()) {
        request->mOsPath = std::move(found.mOsPath);
        request->mSizeHint = found.mSize;
        request->mMountGeneration = mounts;
        request->mDiskGeneration = disk;
    }
    {
        FsLock lock(&mpImpl->mQueueLock);
        InsertByDeadline(mpImpl->mPending, request);
    }
    mpImpl->Wake();
    return request;
}

bool FileSysBase::RunWorkerStep() {
    AsyncFileRequest* request = nullptr;
    {
        FsLock lock(&mpImpl->mQueueLock);
        if (mpImpl->mPending.empty())
            return false;
        request = mpImpl->mPending.front();
        mpImpl->mPending.erase(mpImpl->mPending.begin());
        mpImpl->mpInFlight = request;
        // The read's lock is taken before the queue is let go: whoever takes the request out of flight
        // in between would otherwise deliver and free it while this thread is about to read into it.
        mpImpl->mIoLock.Enter();
    }
    PerformAsyncRead(*request);
    mpImpl->mIoLock.Leave();
    FsLock lock(&mpImpl->mQueueLock);
    // Someone may have taken the request while it was read; it is theirs then.
    if (mpImpl->mpInFlight == request) {
        mpImpl->mFinished.push_back(request);
        mpImpl->mpInFlight = nullptr;
    }
    return true;
}

void FileSysBase::WaitForPendingReads() {
    for (;;) {
        {
            FsLock lock(&mpImpl->mQueueLock);
            if (mpImpl->mPending.empty() && !mpImpl->mpInFlight)
                return;
        }
        if (mpImpl->mMode == WorkerMode::Manual) {
            RunWorkerStep();
        } else {
            // Taking the I/O lock waits for the read in flight; then let the worker move on.
            { FsLock io(&mpImpl->mIoLock); }
            SleepMilliseconds(0);
        }
    }
}

void FileSysBase::DispatchAsyncResults() {
    if (++mpImpl->mDispatchDepth != 1) {
        --mpImpl->mDispatchDepth;
        return;
    }
    // The budget is measured on the engine's cycle-counter stopwatch unless a clock was injected.
    const ClockFn clock = mpImpl->mDispatchClock;
    Timer& timer = Timer::Get();
    const uint64_t startTicks = clock ? 0 : timer.ReadTicks();
    const double start = clock ? clock() : 0.0;
    {
        FsLock lock(&mpImpl->mQueueLock);
        while (!mpImpl->mFinished.empty()) {
            const double elapsed = clock ? clock() - start : timer.SecondsSince(startTicks);
            if (elapsed >= kDispatchBudget)
                break;
            AsyncFileRequest* request = mpImpl->mFinished.front();
            mpImpl->mFinished.pop_front();
            Deliver(request, request->mbDone);
        }
    }
    --mpImpl->mDispatchDepth;
}

void FileSysBase::CompleteRequest(AsyncFileRequest* request) {
    if (!request)
        return;
    bool found = false;
    {
        FsLock lock(&mpImpl->mQueueLock);
        if (mpImpl->mpInFlight == request) {
            FsLock io(&mpImpl->mIoLock);
            mpImpl->mpInFlight = nullptr;
            found = true;
        } else {
            found = Unlink(mpImpl->mPending, request) || Unlink(mpImpl->mFinished, request);
        }
    }
    if (!found)
        return;
    // Read again below into a fresh buffer: the first one is given back now.
    ReleaseOwnBuffer(*request);
    {
        FsLock io(&mpImpl->mIoLock);
        PerformAsyncRead(*request);
    }
    Deliver(request, request->mbDone);
}

void FileSysBase::CompleteRequestsOf(uintptr_t ownerKey) {
    std::vector<AsyncFileRequest*> taken;
    {
        FsLock lock(&mpImpl->mQueueLock);
        const auto ofOwner = [ownerKey](const AsyncFileRequest* r) {
            return r->mParams.mOwnerKey == ownerKey;
        };
        TakeIf(mpImpl->mPending, taken, ofOwner);
        TakeIf(mpImpl->mFinished, taken, ofOwner);
        if (mpImpl->mpInFlight && mpImpl->mpInFlight->mParams.mOwnerKey == ownerKey) {
            FsLock io(&mpImpl->mIoLock);
            mpImpl->mFinished.push_back(mpImpl->mpInFlight);
            mpImpl->mpInFlight = nullptr;
        }
    }
    for (AsyncFileRequest* request : taken) {
        if (!request->mbDone) {
            FsLock io(&mpImpl->mIoLock);
            PerformAsyncRead(*request);
        }
        Deliver(request, request->mbDone);
    }
}

void FileSysBase::CancelRequestsOf(uintptr_t ownerKey) {
    std::vector<AsyncFileRequest*> taken;
    {
        FsLock lock(&mpImpl->mQueueLock);
        if (mpImpl->mpInFlight && mpImpl->mpInFlight->mParams.mOwnerKey == ownerKey) {
            FsLock io(&mpImpl->mIoLock);
            taken.push_back(mpImpl->mpInFlight);
            mpImpl->mpInFlight = nullptr;
        }
        const auto ofOwner = [ownerKey](const AsyncFileRequest* r) {
            return r->mParams.mOwnerKey == ownerKey;
        };
        TakeIf(mpImpl->mPending, taken, ofOwner);
        TakeIf(mpImpl->mFinished, taken, ofOwner);
        for (AsyncFileRequest* request : taken)
            request->mbDone = false;
    }
    for (AsyncFileRequest* request : taken)
        Deliver(request, false);
}

void FileSysBase::UpdateDeadline(AsyncFileRequest* request, float deadline) {
    if (!request)
        return;
    FsLock lock(&mpImpl->mQueueLock);
    if (!(deadline < request->mParams.mDeadline) || !Unlink(mpImpl->mPending, request))
        return;
    request->mParams.mDeadline = deadline;
    InsertByDeadline(mpImpl->mPending, request);
}

void FileSysBase::UpdateDeadlinesOf(uintptr_t ownerKey, float deadline) {
    FsLock lock(&mpImpl->mQueueLock);
    std::vector<AsyncFileRequest*> moved;
    TakeIf(mpImpl->mPending, moved, [&](const AsyncFileRequest* r) {
        return r->mParams.mOwnerKey == ownerKey && deadline < r->mParams.mDeadline;
    });
    for (AsyncFileRequest* request : moved) {
        request->mParams.mDeadline = deadline;
        InsertByDeadline(mpImpl->mPending, request);
    }
}

void FileSysBase::Shutdown() {
    // Cleared first: a worker inside a read (holding the main lock while it opens) stops after it.
    mpImpl->mbRunning.store(false);
    {
        FsLock lock(&mpImpl->mMainLock);
        for (Ptr<FileSys_Directory>& slot : mpImpl->mLocations)
            slot = nullptr;
        mpImpl->mpCurrent.store(nullptr);
    }
    if (mpImpl->mpWorker) {
        mpImpl->Wake();
        mpImpl->mpWorker->Wait(kThreadWaitInfinite);
        Thread::Destroy(mpImpl->mpWorker);
        mpImpl->mpWorker = nullptr;
    }
    // Requests not yet read are freed undelivered.
    FsLock lock(&mpImpl->mQueueLock);
    for (AsyncFileRequest* request : mpImpl->mPending)
        FreeAsyncRequest(request);
    for (AsyncFileRequest* request : mpImpl->mFinished)
        FreeAsyncRequest(request);
    mpImpl->mPending.clear();
    mpImpl->mFinished.clear();
    if (mpImpl->mpInFlight) {
        FreeAsyncRequest(mpImpl->mpInFlight);
        mpImpl->mpInFlight = nullptr;
    }
}
