// The script functions of script threads: starting a function as a thread, sleeping and yielding the
// running thread, waking, killing and querying threads. The script host keeps the threads.
#include "foundation/ScratchBuffer.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptThreads.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

#include <cmath>
#include <string>

namespace {

// The thread object an argument carries; null for nil, for anything that is no script object (reported
// by the conversion) and for a script object of another kind.
Ptr<ScriptObject> ThreadArg(lua_State* L, int index) {
    Ptr<ScriptObject> object = ScriptArgToObject(L, index);
    if (object && object->GetKind() != ScriptObject::eKind_Thread)
        return nullptr;
    return object;
}

int PushThread(lua_State* L, ScriptObject* thread) {
    if (thread)
        ScriptPushObjectTable(L, thread, true);
    else
        lua_pushnil(L);
    return 1;
}

void ReportCannotSuspend(const std::string& function) {
    ScriptReportError(function + ": the thread cannot pause here (inside a protected call, a library "
                                 "function's callback or another coroutine); it runs on");
}

int luaThreadStart(lua_State* L) {
    if (!lua_isfunction(L, 1)) {
        ScriptReportError("ThreadStart: the first argument is no function");
        lua_settop(L, 0);
        return 0;
    }
    const Ptr<ScriptObject> thread = ScriptManager::StartThread(L, 1);
    lua_settop(L, 0);
    return PushThread(L, thread.get());
}

int luaGetCurrentThread(lua_State* L) {
    lua_settop(L, 0);
    return PushThread(L, ScriptManager::GetCurrentThread());
}

int luaGetNumExecutingThreads(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnumber(L, lua_Number(ScriptObject::GetCount(ScriptObject::eList_Threads)));
    return 1;
}

int luaSleep(lua_State* L) {
    // A time that is no number (0/0 in a script) would never count down to 0: it sleeps as 0 does.
    const float asked = float(lua_tonumber(L, 1));
    const float seconds = std::isnan(asked) ? 0.0f : asked;
    ScriptObject* const thread = ScriptManager::GetCurrentThread();
    if (!thread)
        return 0;
    // Before start-up (no scratch buffer yet) the sleep is only recorded.
    const bool yield = FastTempBuffer::IsAllocated();
    if (yield && !ScriptCanSuspend(L)) {
        ReportCannotSuspend("Sleep");
        lua_settop(L, 0);
        return 0;
    }
    ScriptManager::SleepCurrentThreadFor(thread, seconds);
    lua_settop(L, 0);
    return yield ? ScriptYield(L) : 0;
}

int luaYield(lua_State* L) {
    if (!FastTempBuffer::IsAllocated() || !ScriptManager::GetCurrentThread())
        return lua_gettop(L);
    if (!ScriptCanSuspend(L)) {
        ReportCannotSuspend("Yield");
        return lua_gettop(L);
    }
    if (!ScriptManager::GetCurrentThread()->IsSleepAllowed())
        ScriptReportError("Yield: the thread may not sleep");
    lua_settop(L, 0);
    return ScriptYield(L);
}

int luaThreadSleep(lua_State* L) {
    const Ptr<ScriptObject> thread = ThreadArg(L, 1);
    lua_settop(L, 0);
    if (thread)
        ScriptManager::SleepThread(thread.get());
    return 0;
}

int luaThreadWake(lua_State* L) {
    const Ptr<ScriptObject> thread = ThreadArg(L, 1);
    lua_settop(L, 0);
    if (thread)
        ScriptManager::WakeThread(thread.get(), 0);
    return 0;
}

int luaThreadKill(lua_State* L) {
    const bool reap = lua_gettop(L) == 2 && lua_toboolean(L, 2);
    if (lua_isnoneornil(L, 1)) {
        lua_settop(L, 0);
        return 0;
    }
    Ptr<ScriptObject> object = ScriptArgToObject(L, 1);
    lua_settop(L, 0);
    if (!object)
        return 0;
    if (object->GetKind() != ScriptObject::eKind_Thread) {
        ScriptReportError("ThreadKill: the argument is no thread");
        return 0;
    }
    ScriptManager::KillThread(object.get());
    // Reaping passes over a thread something still counts: this call's own count goes first.
    object = nullptr;
    if (reap)
        ScriptManager::ReapDeadThreads();
    return 0;
}

int luaThreadIsRunning(lua_State* L) {
    bool running = false;
    if (!lua_isnoneornil(L, 1)) {
        const int count = lua_gettop(L);
        for (int i = 1; i <= count && !running; ++i) {
            const Ptr<ScriptObject> thread = ThreadArg(L, i);
            running = thread && !thread->IsThreadState(ScriptObject::eThread_Dead);
        }
    }
    lua_settop(L, 0);
    lua_pushboolean(L, running);
    return 1;
}

int luaThreadIsSleeping(lua_State* L) {
    const Ptr<ScriptObject> thread = ThreadArg(L, 1);
    lua_settop(L, 0);
    lua_pushboolean(L, thread && thread->IsThreadState(ScriptObject::eThread_Sleeping));
    return 1;
}

// The flag goes on whatever script object is given; only threads read it.
int luaThreadAllowSleep(lua_State* L) {
    const Ptr<ScriptObject> object = ScriptArgToObject(L, 1);
    const bool allow = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    if (object)
        object->SetSleepAllowed(allow);
    return 0;
}

// Kept for old scripts: they do nothing and give their arguments back.
int luaThreadSleepAll(lua_State* L) {
    return lua_gettop(L);
}
int luaThreadWakeAll(lua_State* L) {
    return lua_gettop(L);
}

} // namespace

CV_SCRIPT_FUNCTION(ScriptThreads, ThreadStart, &luaThreadStart);
CV_SCRIPT_FUNCTION(ScriptThreads, GetCurrentThread, &luaGetCurrentThread);
CV_SCRIPT_FUNCTION(ScriptThreads, GetNumExecutingThreads, &luaGetNumExecutingThreads);
CV_SCRIPT_FUNCTION(ScriptThreads, Sleep, &luaSleep);
CV_SCRIPT_FUNCTION(ScriptThreads, Yield, &luaYield);
CV_SCRIPT_FUNCTION(ScriptThreads, ThreadSleep, &luaThreadSleep);
CV_SCRIPT_FUNCTION(ScriptThreads, ThreadWake, &luaThreadWake);
CV_SCRIPT_FUNCTION(ScriptThreads, ThreadKill, &luaThreadKill);
CV_SCRIPT_FUNCTION(ScriptThreads, ThreadIsRunning, &luaThreadIsRunning);
CV_SCRIPT_FUNCTION(ScriptThreads, ThreadIsSleeping, &luaThreadIsSleeping);
CV_SCRIPT_FUNCTION(ScriptThreads, ThreadAllowSleep, &luaThreadAllowSleep);
CV_SCRIPT_FUNCTION(ScriptThreads, ThreadSleepAll, &luaThreadSleepAll);
CV_SCRIPT_FUNCTION(ScriptThreads, ThreadWakeAll, &luaThreadWakeAll);
