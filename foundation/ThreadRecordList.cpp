// Per-thread records of the memory system: the list, and the end of a thread's records when it exits.
#include "foundation/ThreadRecordList.h"

namespace {

// The lists a thread has joined, ended by the destructor of a thread_local when the thread exits (for
// the main thread: when the process exits, before the exit functions of statics run).
class ThreadEnd {
public:
    // The memory system's record kinds: the global heap's counts, the pools' caches, and the caches of
    // the String arena and of the audio heap.
    static constexpr int kMaxRecords = 4;

    bool Add(ThreadRecordList* list, ThreadRecordList::Node* record) {
        if (mCount >= kMaxRecords)
            return false;
        mEntries[mCount++] = Entry{list, record};
        return true;
    }

    ~ThreadEnd();

private:
    struct Entry {
        ThreadRecordList* mpList;
        ThreadRecordList::Node* mpRecord;
    };
    Entry mEntries[kMaxRecords] = {};
    int mCount = 0;
};

// Set once the thread has started ending: from then on nothing joins (the ThreadEnd may be gone).
constinit thread_local bool tEnding = false;

ThreadEnd::~ThreadEnd() {
    tEnding = true;
    while (mCount > 0) {
        const Entry e = mEntries[--mCount];
        e.mpList->End(e.mpRecord);
    }
}

} // namespace

bool ThreadRecordList::Join(Node* record) {
    if (tEnding)
        return false;
    // Made on the thread's first join; the run-time then arranges its destruction at the thread's end
    // (its bookkeeping comes from the C run-time, not from the engine's heap).
    thread_local ThreadEnd end;
    if (!end.Add(this, record))
        return false;
    platform::HeapLockGuard guard(mLock);
    record->mpPrev = nullptr;
    record->mpNext = mpHead;
    if (mpHead)
        mpHead->mpPrev = record;
    mpHead = record;
    return true;
}

void ThreadRecordList::End(Node* record) {
    if (mExit)
        mExit(record);
    platform::HeapLockGuard guard(mLock);
    (record->mpPrev ? record->mpPrev->mpNext : mpHead) = record->mpNext;
    if (record->mpNext)
        record->mpNext->mpPrev = record->mpPrev;
    record->mpPrev = record->mpNext = nullptr;
    if (mLeave)
        mLeave(record);
}
