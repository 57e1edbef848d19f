// The threaded sleep handler: its job on the default thread pool, its end seen through an event.
#include "script/ScriptSleepHandlerThreaded.h"

#include "foundation/ThreadPool.h"

bool ScriptSleepHandlerThreaded::QueueJob() {
    ThreadPool* const pool = ThreadPool::GetDefault();
    if (pool && pool->QueueWorkItem(&RunJob, this))
        return true;
    mDone.Set();
    return false;
}

void ScriptSleepHandlerThreaded::RunJob(void* handler) {
    ScriptSleepHandlerThreaded* const self = static_cast<ScriptSleepHandlerThreaded*>(handler);
    self->DoJob();
    // The last touch of the handler on this thread: once the event is set the main thread may delete it.
    self->mDone.Set();
}

void ScriptSleepHandlerThreaded::Poll() {
    if (mDone.IsSignalled())
        mbDone.store(true, std::memory_order_release);
}
