// Engine statics: exit functions with an object and a name, put on the run-time's own exit list.
#include "foundation/EngineStatics.h"

#include "foundation/Console.h"
#include "platform/Heap.h"
#include "platform/HeapLock.h"

#include <atomic>
#include <cstdlib>

namespace {

// The run-time's exit list takes plain functions. Each registration therefore pushes its record here
// and adds one call of RunNewestExit to the run-time's list, both under one lock. The run-time calls
// its functions newest first, so when it reaches one of ours, every exit function registered after it
// (ours and everyone else's) has run, and the newest record left here is exactly the one registered
// together with that call. Our exit functions thus interleave with every other static destructor in
// one order.
// Constant-initialised: usable by the very first static initialiser, nothing to tear down.
constinit platform::HeapLock gLock;
constinit EngineExitRecord* gNewest = nullptr;
constinit std::atomic<EngineExitObserver> gObserver{nullptr};

void RunNewestExit() {
    EngineExitRecord* record;
    {
        platform::HeapLockGuard guard(gLock);
        record = gNewest;
        if (record)
            gNewest = record->mpOlder;
    }
    if (!record)
        return;
    if (const EngineExitObserver observer = gObserver.load(std::memory_order_acquire))
        observer(record->mpName ? record->mpName : "");
    // The lock is not held: an exit function may build a function-local static, which registers.
    record->mpExit(record->mpObject);
}

} // namespace

bool RegisterEngineExit(EngineExitRecord* record) {
    if (!record || !record->mpExit)
        return false;
    {
        platform::HeapLockGuard guard(gLock);
        record->mpOlder = gNewest;
        gNewest = record;
        if (std::atexit(&RunNewestExit) == 0)
            return true;
        gNewest = record->mpOlder;
    }
    ConsoleLine(eConsoleError, "Memory")
        << "no room on the exit list: " << (record->mpName ? record->mpName : "") << " is never torn down";
    return false;
}

void SetEngineExitObserver(EngineExitObserver observer) {
    gObserver.store(observer, std::memory_order_release);
}

void engine_statics_detail::MarkDestroyed(void* p, size_t bytes) {
    platform::Heap::Poison(p, bytes);
}

EngineExitHook::EngineExitHook(const char* name, void (*exit)(void* object), void* object) {
    mExit.mpExit = exit;
    mExit.mpObject = object;
    mExit.mpName = name;
    RegisterEngineExit(&mExit);
}
