// OS threads: start once, wait with a time-out, always joined before the object goes away.
#pragma once
#include <cstdint>

#include "platform/Wait.h"

namespace platform {

// A process-unique number of the calling thread; never reused while the process lives.
uint64_t GetCurrentThreadId();

class Thread {
public:
    using Entry = uint32_t (*)(void* arg);

    Thread();
    // Joins the thread when it was started and not joined yet (it is never left running unowned).
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts entry(arg) on a new thread. False when this object was started before or creation failed.
    bool Start(Entry entry, void* arg);
    bool IsStarted() const;
    // Signalled once entry has returned (the thread is then joined), TimedOut after ms, Failed when
    // the thread was never started.
    WaitResult Wait(uint32_t ms);
    // True once entry has returned (no wait).
    bool HasFinished() const;
    // The value entry returned; 0 before it has.
    uint32_t GetExitCode() const;

    // Waits for every started thread of the list; ms is the time-out for the whole wait.
    static WaitResult WaitAll(Thread* const* threads, uint32_t count, uint32_t ms);

    // Opaque state, shared with the new thread.
    struct Impl;

private:
    Impl* mpImpl = nullptr;
};

} // namespace platform
