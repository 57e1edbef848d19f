// ScriptSleepHandlerThreaded: a sleep handler whose work runs on the default thread pool; the script
// host's per-frame poll notices the end of the job through a manual-reset event and wakes the thread.
#pragma once
#include "foundation/Event.h"
#include "script/ScriptSleepHandler.h"

class ScriptSleepHandlerThreaded : public ScriptSleepHandler {
public:
    ScriptSleepHandlerThreaded() = default;
    ~ScriptSleepHandlerThreaded() override = default;

    // Queues the job on the default thread pool; called by the creator right after construction. False
    // (the job is not queued) without a pool or when it refuses the item: the handler then reports done
    // at the next poll, with whatever its results are before the job.
    bool QueueJob();
    // Sets the done flag once the job's event is set, never before; no waiting.
    void Poll() override;

protected:
    // The work, on the worker thread. Nothing else of the handler is shared while it runs: the main
    // thread reads the job's results only after the event is set.
    virtual void DoJob() = 0;

private:
    static void RunJob(void* handler);

    Win32Event mDone{true};
};
