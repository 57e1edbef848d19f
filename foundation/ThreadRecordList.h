// Per-thread records of the memory system: a thread's record joins a list on its first use and leaves
// when the thread ends; readers visit the live records under the list's lock.
#pragma once
#include "platform/HeapLock.h"

// The owner keeps each thread's record in a trivially destructible thread_local of its own (so that the
// hot path reaches it without a guard) and joins it on the thread's first use. When the thread ends, the
// list calls the owner's exit function for the record (without the list's lock: it may take other
// locks, such as a pool's, and give memory back), then unlinks the record under the lock and calls the
// leave function there, so that a reader under the lock sees a record's share either in the record or
// wherever the leave function put it, never twice. Records of one thread end in the reverse order of
// their joining; a record never joins again once its thread has started ending.
//
// Joining never takes memory from the engine's heap, so the heap's own record may join from inside an
// allocation. The list object is constant-initialised and never destroyed, so threads that end during
// the process exit still find it.
class ThreadRecordList {
public:
    struct Node {
        Node* mpPrev = nullptr;
        Node* mpNext = nullptr;
    };
    using RecordFunction = void (*)(Node* record);

    constexpr ThreadRecordList(RecordFunction exit, RecordFunction leave) : mExit(exit), mLeave(leave) {}
    ThreadRecordList(const ThreadRecordList&) = delete;
    ThreadRecordList& operator=(const ThreadRecordList&) = delete;

    // Links the calling thread's record and arranges its end. False when the thread has started ending
    // (or joins more lists than the memory system has): nothing is linked then, and the owner treats
    // the thread as gone.
    bool Join(Node* record);

    // Calls read(first live record, or null) under the list's lock; the records link through mpNext.
    // The reader must not join, leave or take a lock that is held while a record ends; what a leave
    // function moves elsewhere may be read in the same call.
    template <class Read> void ReadLocked(Read&& read) {
        platform::HeapLockGuard guard(mLock);
        read(static_cast<const Node*>(mpHead));
    }

    // Runs at the end of the record's thread (see above).
    void End(Node* record);

private:
    RecordFunction mExit;
    RecordFunction mLeave;
    platform::HeapLock mLock;
    Node* mpHead = nullptr;
};
