// ScriptSleepHandler: work a script thread can sleep on (a web request, a threaded wait). The thread
// pass polls it on the main thread; when it is done the waiting thread wakes with the values it pushes.
#pragma once
#include <atomic>

struct lua_State;

class ScriptSleepHandler {
public:
    ScriptSleepHandler() = default;
    ScriptSleepHandler(const ScriptSleepHandler&) = delete;
    ScriptSleepHandler& operator=(const ScriptSleepHandler&) = delete;
    virtual ~ScriptSleepHandler() = default;

    // Looks at the work; sets mbDone once it has finished. Main thread.
    virtual void Poll() = 0;
    // The waiting thread stopped waiting before the work was done (killed, or woken another way);
    // the script host keeps the handler and deletes it once it reports done.
    virtual void Abandon() {}
    // Pushes the results the waking thread receives from its yield.
    virtual void PushResults(lua_State* L) = 0;

    bool IsDone() const { return mbDone.load(std::memory_order_acquire); }

protected:
    // Work on another thread may set it (release); the main thread reads it (acquire).
    std::atomic<bool> mbDone{false};
};
