// Engine threads: the numbered thread object, its start-up routine, and which thread is the main one.
#pragma once
#include <cstdint>

#include "platform/Thread.h"

template <class T> class DCArray;
template <class T> class Ptr;
class Thread;

// Time-out of the waits below that never expires.
constexpr uint32_t kThreadWaitInfinite = platform::kWaitInfinite;

// The body of a thread; its result becomes the thread's exit code.
using ThreadCallback = uint32_t (*)(void* userData);

class Thread {
public:
    // Indices run 0..31 and repeat after 32 constructed threads.
    static constexpr int32_t kIndexCount = 32;

    Thread(ThreadCallback callback, void* userData);
    // Waits for a started thread to end before the object goes: the owner must have told it to finish.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Construction and destruction on the global heap, as the owners of workers do it; Create gives
    // null when memory runs out.
    static Thread* Create(ThreadCallback callback, void* userData);
    static void Destroy(Thread* thread);

    // Starts the thread once; false when it was started before or the start failed.
    bool Start();
    // 1 when the thread was never started or its callback has returned, 0 on time-out (at once when
    // milliseconds is 0), -1 when the wait fails.
    int32_t Wait(uint32_t milliseconds);
    // The same over a list of threads (null entries skipped), with one time-out for the whole wait.
    static int32_t WaitAll(Thread* const* threads, uint32_t count, uint32_t milliseconds);
    // The same over the workers array that owners keep.
    static int32_t WaitAll(const DCArray<Ptr<Thread>>& threads, uint32_t milliseconds);

    void SetIndex(int32_t index) { mIndex = index; }
    int32_t GetIndex() const { return mIndex; }
    bool HasHandle() const { return mHandle.IsStarted(); }
    // Set by Start, cleared by the thread itself when its callback returns.
    bool IsRunning() const;

    // The engine Thread whose callback runs on the calling thread; null on any other thread.
    static Thread* GetCurrent();

    // The thread's scratch-buffer record, owned by the scratch-buffer code; whatever it holds is
    // handed to the release hook when the Thread is destroyed.
    void* GetScratchRecord() const { return mpScratchRecord; }
    void SetScratchRecord(void* record) { mpScratchRecord = record; }
    static void SetScratchReleaseHook(void (*release)(void* record));

    // A gate that every Start asks first; tests install one that refuses, to show that owners cope
    // with a failed start. Null (the default) lets every start through.
    static void SetStartGate(bool (*gate)());

    // The entry of every engine thread.
    static uint32_t ThreadTrampoline(void* thread);

private:
    platform::Thread mHandle;
    ThreadCallback mCallback;
    void* mpUserData;
    void* mpScratchRecord = nullptr;
    int32_t mIndex;
    bool mbRunning = false; // accessed atomically
};

// Called early on the main thread; from then on IsMainThread tells the main thread from the others.
void RecordMainThread();
// False on every thread until RecordMainThread has run.
bool IsMainThread();

void SleepMilliseconds(uint32_t milliseconds);
