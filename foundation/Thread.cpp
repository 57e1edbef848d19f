// Engine threads: index numbering, the trampoline, start, waits and the main-thread record.
#include "foundation/Thread.h"

#include <atomic>
#include <new>

#include "foundation/DCArray.h"
#include "foundation/GlobalHeap.h"
#include "foundation/Ptr.h"
#include "foundation/TlsPtr.h"
#include "platform/Clock.h"

namespace {

// Holds the next index to hand out, kept within 0..31 by TakeIndex.
std::atomic<int32_t> sNextIndex{0};
std::atomic<uint64_t> sMainThreadId{0};
std::atomic<void (*)(void*)> sScratchRelease{nullptr};
std::atomic<bool (*)()> sStartGate{nullptr};
thread_local Thread* tCurrent = nullptr;

// Claims an index and advances the counter in one atomic step. When another thread gets in first,
// the failed exchange reloads index and the loop retries. After 31 the counter goes back to 0, so
// two live threads can share an index.
int32_t TakeIndex() {
    int32_t index = sNextIndex.load(std::memory_order_relaxed);
    while (!sNextIndex.compare_exchange_weak(index, (index + 1) % Thread::kIndexCount,
                                             std::memory_order_relaxed)) {
    }
    return index;
}

// Wait returns this value unchanged, so the WaitResult enumerators must carry the 1, 0 and -1 that
// callers expect.
int32_t ToCode(platform::WaitResult r) {
    return static_cast<int32_t>(r);
}

// What remains of a time-out of ms that began at start (platform milliseconds); an infinite one stays so.
uint32_t TimeLeft(uint32_t start, uint32_t ms) {
    if (ms == kThreadWaitInfinite)
        return ms;
    // Unsigned subtraction stays right when the clock wraps: start 0xFFFFFFF0 and now 0x10 give
    // 0x20, so 100 ms leaves 68.
    const uint32_t spent = platform::GetMilliseconds() - start;
    return spent < ms ? ms - spent : 0;
}

} // namespace

Thread::Thread(ThreadCallback callback, void* userData)
    : mCallback(callback), mpUserData(userData), mIndex(TakeIndex()) {}

Thread::~Thread() {
    // Joining here keeps the OS thread from outliving the object it reads.
    if (mHandle.IsStarted())
        mHandle.Wait(platform::kWaitInfinite);
    // Released only after the join, when the callback can no longer be using the record.
    if (mpScratchRecord) {
        if (void (*release)(void*) = sScratchRelease.load())
            release(mpScratchRecord);
        mpScratchRecord = nullptr;
    }
}

Thread* Thread::Create(ThreadCallback callback, void* userData) {
    void* memory = GlobalHeap::Alloc(sizeof(Thread), alignof(Thread));
    return memory ? new (memory) Thread(callback, userData) : nullptr;
}

void Thread::Destroy(Thread* thread) {
    if (!thread)
        return;
    thread->~Thread();
    GlobalHeap::Free(thread);
}

bool Thread::Start() {
    if (!mCallback || mHandle.IsStarted())
        return false;
    // The gate is asked before mbRunning is raised, so a refusal leaves the thread unstarted and
    // Wait on it returns 1 at once.
    if (bool (*gate)() = sStartGate.load(); gate && !gate())
        return false;
    // Running is raised before the thread exists so that the thread's own clear can never come first.
    __atomic_store_n(&mbRunning, true, __ATOMIC_RELEASE);
    if (!mHandle.Start(&Thread::ThreadTrampoline, this)) {
        __atomic_store_n(&mbRunning, false, __ATOMIC_RELEASE);
        return false;
    }
    return true;
}

bool Thread::IsRunning() const {
    return __atomic_load_n(&mbRunning, __ATOMIC_ACQUIRE);
}

// A cleared running flag counts as ended even if the OS thread is still exiting; only the
// destructor joins regardless of the flag.
int32_t Thread::Wait(uint32_t milliseconds) {
    if (!mHandle.IsStarted() || !IsRunning())
        return 1;
    if (milliseconds == 0)
        return 0;
    return ToCode(mHandle.Wait(milliseconds));
}

int32_t Thread::WaitAll(Thread* const* threads, uint32_t count, uint32_t milliseconds) {
    if (count > 0 && !threads)
        return -1;
    // Waited in groups so that no list is too long for a fixed array; the time-out covers them all.
    constexpr uint32_t kGroup = 64;
    platform::Thread* handles[kGroup];
    const uint32_t start = platform::GetMilliseconds();
    uint32_t n = 0;
    // Runs one step past count so that a last, partial group is waited for too: 100 running
    // threads give groups of 64 and 36. With exactly 64, n is 0 on the extra step and the loop
    // ends.
    for (uint32_t i = 0; i <= count; ++i) {
        if (i < count) {
            Thread* const t = threads[i];
            if (t && t->mHandle.IsStarted() && t->IsRunning())
                handles[n++] = &t->mHandle;
            if (n < kGroup)
                continue;
        }
        if (n == 0)
            break;
        const uint32_t left = TimeLeft(start, milliseconds);
        const platform::WaitResult r = platform::Thread::WaitAll(handles, n, left);
        // The first group that times out or fails ends the call; later groups are not waited for.
        if (r != platform::WaitResult::Signalled)
            return ToCode(r);
        n = 0;
    }
    return 1;
}

// Copies raw pointers in groups, 130 entries as 64, 64 and 2, and passes each group what remains
// of the time-out. The Thread objects must stay alive throughout the wait. An empty array gives 1.
int32_t Thread::WaitAll(const DCArray<Ptr<Thread>>& threads, uint32_t milliseconds) {
    constexpr int kGroup = 64;
    Thread* list[kGroup];
    const uint32_t start = platform::GetMilliseconds();
    const int size = threads.GetSize();
    for (int first = 0; first < size; first += kGroup) {
        const int n = size - first < kGroup ? size - first : kGroup;
        for (int i = 0; i < n; ++i)
            list[i] = threads[first + i].get();
        const uint32_t left = TimeLeft(start, milliseconds);
        const int32_t r = WaitAll(list, static_cast<uint32_t>(n), left);
        if (r != 1)
            return r;
    }
    return 1;
}

Thread* Thread::GetCurrent() {
    return tCurrent;
}

void Thread::SetScratchReleaseHook(void (*release)(void*)) {
    sScratchRelease.store(release);
}

void Thread::SetStartGate(bool (*gate)()) {
    sStartGate.store(gate);
}

uint32_t Thread::ThreadTrampoline(void* p) {
    Thread* const thread = static_cast<Thread*>(p);
    tCurrent = thread;
    TlsPtrBase::ClearAllValues();
    const uint32_t result = thread->mCallback(thread->mpUserData);
    tCurrent = nullptr;
    // Pairs with the acquire load in IsRunning: whoever reads false also sees what the callback
    // wrote. The Thread is not touched after this store.
    __atomic_store_n(&thread->mbRunning, false, __ATOMIC_RELEASE);
    return result;
}

void RecordMainThread() {
    sMainThreadId.store(platform::GetCurrentThreadId());
}

bool IsMainThread() {
    const uint64_t id = sMainThreadId.load();
    // Zero means no main thread has been recorded yet.
    return id != 0 && id == platform::GetCurrentThreadId();
}

void SleepMilliseconds(uint32_t milliseconds) {
    platform::SleepMilliseconds(milliseconds);
}
