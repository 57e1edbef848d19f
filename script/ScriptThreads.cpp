// Script threads: coroutines of the main state wrapped in thread objects, made, resumed, put to sleep,
// woken, stepped once per frame, killed and reaped. Main thread only.
#include "script/ScriptThreads.h"

#include "foundation/Console.h"
#include "foundation/FrameTiming.h"
#include "script/ScriptHostState.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptObjectRegistry.h"
#include "script/ScriptSleepHandler.h"
#include "script/ScriptStackIndex.h"
#include "script/lua/Lua.h"

namespace {

// Stack slots a thread call takes beyond its arguments: the helper, the coroutine and its copies.
constexpr int kThreadCallSlots = 6;

// Keeps the current thread and coroutine of the caller across a thread run.
class CurrentThreadScope {
public:
    explicit CurrentThreadScope(ScriptHostState& host = GetScriptHostState())
        : mHost(host), mpThread(host.mpCurrentThread), mpCoroutine(host.mpCurrentCoroutine) {}
    ~CurrentThreadScope() { Restore(); }
    // The caller's again, before the scope ends.
    void Restore() const {
        mHost.mpCurrentThread = mpThread;
        mHost.mpCurrentCoroutine = mpCoroutine;
    }
    CurrentThreadScope(const CurrentThreadScope&) = delete;
    CurrentThreadScope& operator=(const CurrentThreadScope&) = delete;

private:
    ScriptHostState& mHost;
    Ptr<ScriptObject> mpThread;
    lua_State* mpCoroutine;
};

// After a run through coroutine.resume (its results start at `results` of L, the first telling whether
// it succeeded): a failure inside the coroutine is reported, and a coroutine that is no longer
// suspended makes its thread Dead.
void FinishRun(lua_State* L, int results, bool succeeded, ScriptObject* thread, bool suspended) {
    if (!succeeded)
        ReportScriptFailure(kScriptErrorChannel, "Script thread failed", L, results + 1);
    if (!suspended)
        thread->SetThreadState(ScriptObject::eThread_Dead);
}

// After lua_resumeslot resumed a thread whose arguments started above `base` of main, with `status`.
void FinishResume(lua_State* main, int base, int status, ScriptObject* thread) {
    if (status != LUA_RESUMEREFUSED) {
        FinishRun(main, base + 2, status == 0 || status == LUA_YIELD, thread, status == LUA_YIELD);
    } else {
        ReportScriptFailure(kScriptErrorChannel, "Script thread failed", main, -1);
        thread->SetThreadState(ScriptObject::eThread_Dead);
    }
    lua_settop(main, base);
}

bool IsSuspended(lua_State* coroutine) {
    return coroutine && lua_status(coroutine) == LUA_YIELD;
}

// What a thread's coroutine can do now, as coroutine.status tells it.
enum class CoroutineState { eResumable, eRunning, eFinished };

CoroutineState StateOf(lua_State* coroutine) {
    if (!coroutine)
        return CoroutineState::eFinished;
    const int status = lua_status(coroutine);
    if (status == LUA_YIELD)
        return CoroutineState::eResumable;
    if (status != 0)
        return CoroutineState::eFinished; // ended by an error
    lua_Debug frame;
    if (lua_getstack(coroutine, 0, &frame) > 0)
        return CoroutineState::eRunning; // it runs, or resumed another coroutine
    // No frame: it returned, or it was made and never started (its function still waits on it).
    return lua_gettop(coroutine) == 0 ? CoroutineState::eFinished : CoroutineState::eResumable;
}

// cvCreateCoroutine's work, as its chunk does it: coroutine.create(f), with "coroutine" and "create" read
// as the chunk reads them at each call.
int CreateCoroutineStandIn(lua_State* L) {
    lua_settop(L, 1);
    lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
    lua_getfield(L, -1, "create");
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// cvResumeCoroutine's work, as its chunk does it: every result of coroutine.resume(co, ...).
int ResumeCoroutineStandIn(lua_State* L) {
    const int args = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
    lua_getfield(L, -1, "resume");
    lua_replace(L, -2);
    lua_insert(L, 1);
    lua_call(L, args, LUA_MULTRET);
    return lua_gettop(L);
}

// Pushes on L the coroutine helper the globals slot `ref` holds. The slots are the globals table's, where
// a script may write anything (the table used as an array): a function there is called as the helper (a
// script's own included), but anything else would leave the engine unable to make or resume a single
// thread for the rest of the state's life, so the stand-in doing the helper's work is pushed instead.
void PushCoroutineHelper(lua_State* L, int ref, lua_CFunction standIn) {
    PushGlobalRef(L, ref);
    if (lua_isfunction(L, -1) || !standIn)
        return;
    lua_pop(L, 1);
    lua_pushcfunction(L, standIn);
}

lua_State* CoroutineOf(lua_State* main, const ThreadData& data) {
    return lua_rawgetithread(main, LUA_GLOBALSINDEX, data.mCoroutineRef);
}

void PopValues(int count) {
    if (lua_State* const main = ScriptManager::GetState())
        if (count > 0)
            lua_pop(main, count);
}

bool IsSleeping(const ScriptObject* thread) {
    return thread && thread->IsThreadState(ScriptObject::eThread_Sleeping);
}

// ResumeThread's work, for a thread its caller holds.
void ResumeHeldThread(ScriptHostState& host, ScriptObject* thread, int count) {
    lua_State* const main = host.mpState;
    ThreadData* const data = thread ? thread->GetThreadData() : nullptr;
    if (!main || !data || (data->mFlags & ScriptObject::eThread_Dead) ||
        data->mCoroutineRef == ScriptManager::kNoRef) {
        PopValues(count);
        return;
    }
    const CurrentThreadScope scope(host);
    const int base = lua_gettop(main) - count;
    ScriptManager::PaceCollection();
    // The common case in one call: a coroutine suspended by a yield, where the resume helper
    // ("cvResumeCoroutine(co, ...) return coroutine.resume(co, ...)") would reach the library's own
    // coroutine.resume ("coroutine" a table whose "resume" is a function of the library's resume, both
    // read raw; any closure of it resumes exactly as the library's does). The coroutine is held on the
    // stack below its arguments while it runs, as the helper's argument would be: a script may overwrite
    // the globals slot that held it, and the collector, stepping in another coroutine, would then free it
    // under its own run. Otherwise nothing was done, and the thread goes the helper's way below (a script
    // that replaced either name keeps having its function called).
    host.mpCurrentThread = thread;
    const int status = lua_resumeslot(main, data->mCoroutineRef, host.mLibraryNames[eLibraryName_Coroutine],
                                      host.mLibraryNames[eLibraryName_Resume], host.mpLibraryResume, count,
                                      kThreadCallSlots, &host.mpCurrentCoroutine);
    if (status != LUA_RESUMEDECLINED) {
        FinishResume(main, base, status, thread);
        return;
    }
    scope.Restore();
    // A coroutine that is running (a thread woken from inside its own run) is not resumed again: it
    // carries on when it yields and the next pass finds it Executing. One that can never run again (a
    // script resumed it to its end itself, or overwrote the slot that held it) ends the thread, which
    // the next reaping lets go of.
    lua_State* const coroutine = CoroutineOf(main, *data);
    const CoroutineState state = StateOf(coroutine);
    if (state == CoroutineState::eFinished)
        thread->SetThreadState(ScriptObject::eThread_Dead);
    if (state != CoroutineState::eResumable || !lua_checkstack(main, count + kThreadCallSlots)) {
        lua_settop(main, base);
        return;
    }
    host.mpCurrentCoroutine = coroutine;
    host.mpCurrentThread = thread;
    // Held below the helper as well: the script's resume may drop the coroutine, and its status is read
    // after the call.
    lua_pushthreadof(main, coroutine);
    PushCoroutineHelper(main, ScriptManager::GetResumeCoroutineRef(), &ResumeCoroutineStandIn);
    const int results = lua_gettop(main);
    lua_pushthreadof(main, coroutine);
    for (int i = 1; i <= count; ++i)
        lua_pushvalue(main, base + i);
    if (lua_pcall(main, count + 1, LUA_MULTRET, 0) != 0) {
        ReportScriptFailure(kScriptErrorChannel, "Script thread failed", main, -1);
        thread->SetThreadState(ScriptObject::eThread_Dead);
    } else {
        FinishRun(main, results, lua_toboolean(main, results) != 0, thread, IsSuspended(coroutine));
    }
    lua_settop(main, base);
}

// One thread's turn in the frame's pass.
void StepThread(ScriptObject* thread, float frameTime) {
    ThreadData* const data = thread->GetThreadData();
    if (thread->GetKind() != ScriptObject::eKind_Thread || !data)
        return;
    const uint32_t flags = data->mFlags;
    if ((flags & ScriptObject::eThread_Sleeping) && (flags & ScriptObject::eWait_SleepHandler)) {
        ScriptSleepHandler* const handler = data->mpSleepHandler;
        if (!handler)
            return;
        handler->Poll();
        if (!handler->IsDone())
            return;
        lua_State* const main = ScriptManager::GetState();
        const int top = lua_gettop(main);
        handler->PushResults(main);
        const int pushed = lua_gettop(main) - top;
        ScriptManager::WakeThread(thread, pushed > 0 ? pushed : 0);
        return;
    }
    if ((flags & ScriptObject::eThread_Sleeping) && (flags & ScriptObject::eWait_Time)) {
        data->mSleepTime -= frameTime;
        if (data->mSleepTime <= 0.0f) {
            data->mSleepTime = 0.0f;
            data->mFlags &= ~ScriptObject::eWait_Time;
            ScriptManager::WakeThread(thread, 0);
        }
        return;
    }
    if (flags & ScriptObject::eThread_Executing)
        ResumeHeldThread(GetScriptHostState(), thread, 0); // the pass holds it
}

// A sleeper on a timed wait whose time does not run out this frame: its time is counted down and nothing
// else happens to it (what StepThread does for it, without holding it or calling out).
bool SleepsOnThroughFrame(ScriptObject* thread, float frameTime) {
    ThreadData* const data = thread->GetThreadData();
    if (!data)
        return false;
    constexpr uint32_t kTimedSleep = ScriptObject::eThread_Sleeping | ScriptObject::eWait_Time;
    if ((data->mFlags & (kTimedSleep | ScriptObject::eWait_SleepHandler)) != kTimedSleep)
        return false;
    const float left = data->mSleepTime - frameTime;
    if (left <= 0.0f)
        return false;
    data->mSleepTime = left;
    return true;
}

bool OnThreadList(const ScriptObject* object) {
    return object && (object->GetFlags() & ScriptObject::eFlag_OnThreadList);
}

} // namespace

Ptr<ScriptObject> ScriptManager::CreateThread(lua_State* L, int index, int* argCount) {
    lua_State* const main = GetState();
    if (!main || !L || !lua_isfunction(L, index))
        return nullptr;
    index = AbsoluteIndex(L, index);
    const int args = lua_gettop(L) - index;

    // The object and its record come first, so that a thread is made whole or not at all.
    ScriptObject* const thread = new ScriptObject();
    if (thread)
        thread->SetKind(ScriptObject::eKind_Thread);
    const bool made = thread && thread->GetThreadData() && lua_checkstack(L, args + kThreadCallSlots);
    if (made) {
        PushCoroutineHelper(L, GetCreateCoroutineRef(), &CreateCoroutineStandIn);
        lua_pushvalue(L, index);
    }
    if (!made || lua_pcall(L, 1, 1, 0) != 0 || !lua_isthread(L, -1)) {
        if (made)
            ReportScriptFailure(kScriptErrorChannel, "No script thread could be made", L, -1);
        else
            ConsoleLine(eConsoleError, kScriptErrorChannel)
                << "No script thread could be made: out of memory";
        delete thread;
        lua_settop(L, index - 1);
        return nullptr;
    }
    thread->SetThreadState(ScriptObject::eThread_Executing);

    lua_pushvalue(L, -1);
    if (L != main)
        lua_xmove(L, main, 1);
    thread->GetThreadData()->mCoroutineRef = luaL_ref(main, LUA_GLOBALSINDEX);

    // The library's own resume is what the reference was taken of.
    PushCoroutineHelper(L, GetCoroutineResumeRef(), GetScriptHostState().mpLibraryResume);
    const int resume = lua_gettop(L);
    lua_pushvalue(L, resume - 1);
    SetCurrentThread(thread);
    SetCurrentCoroutineState(lua_tothread(L, -1));
    for (int i = 1; i <= args; ++i)
        lua_pushvalue(L, index + i);
    // coroutine.resume, the coroutine and the arguments now take the function's place.
    for (int i = index; i < resume; ++i)
        lua_remove(L, index);
    if (argCount)
        *argCount = args;
    return thread;
}

Ptr<ScriptObject> ScriptManager::StartThread(lua_State* L, int index) {
    const CurrentThreadScope scope;
    if (L)
        index = AbsoluteIndex(L, index);
    int args = 0;
    const Ptr<ScriptObject> thread = CreateThread(L, index, &args);
    if (!thread)
        return nullptr;
    lua_State* const coroutine = GetCurrentCoroutineState();
    if (lua_pcall(L, args + 1, LUA_MULTRET, 0) != 0) {
        ReportScriptFailure(kScriptErrorChannel, "Script thread failed", L, -1);
        thread->SetThreadState(ScriptObject::eThread_Dead);
        return thread;
    }
    FinishRun(L, index, lua_toboolean(L, index) != 0, thread.get(), IsSuspended(coroutine));
    // The success flag goes; what the coroutine yielded or returned (or its error text) stays.
    lua_remove(L, index);
    return thread;
}

void ScriptManager::ResumeThread(ScriptObject* thread, int count) {
    const Ptr<ScriptObject> hold(thread);
    ResumeHeldThread(GetScriptHostState(), thread, count);
}

void ScriptManager::WakeThread(ScriptObject* thread, int count) {
    ThreadData* const data = thread ? thread->GetThreadData() : nullptr;
    if (!data || !(data->mFlags & ScriptObject::eThread_Sleeping)) {
        PopValues(count);
        return;
    }
    thread->ClearWaits();
    if (--data->mWakeCount > 0) {
        PopValues(count);
        return;
    }
    data->mWakeCount = 0;
    thread->SetThreadState(ScriptObject::eThread_Executing);
    ResumeThread(thread, count);
}

void ScriptManager::SleepThread(ScriptObject* thread) {
    ThreadData* const data = thread ? thread->GetThreadData() : nullptr;
    if (!data)
        return;
    if (!thread->IsSleepAllowed())
        ConsoleLine(eConsoleError, kScriptErrorChannel) << "A script thread sleeps where it may not sleep";
    if (!(data->mFlags & ScriptObject::eThread_Executing))
        return;
    thread->SetThreadState(ScriptObject::eThread_Sleeping);
    ++data->mWakeCount;
    thread->ClearWaits();
    thread->SetWaitFlags(ScriptObject::eWait_UntilWoken);
}

// The waits below are set up only on a thread that sleeps: a Dead thread keeps no callback that would
// hold it, and a handler given to it is let go of at once.
void ScriptManager::SleepCurrentThreadFor(ScriptObject* thread, float seconds) {
    SleepThread(thread);
    if (IsSleeping(thread))
        thread->SetSleepTime(seconds);
}

void ScriptManager::SleepOnHandler(ScriptObject* thread, ScriptSleepHandler* handler) {
    SleepThread(thread);
    if (IsSleeping(thread))
        thread->SetSleepHandler(handler);
    else
        LetGoOfSleepHandler(handler);
}

void ScriptWaitOnController(ScriptObject* thread, PlaybackController* controller) {
    ScriptManager::SleepThread(thread);
    if (IsSleeping(thread))
        thread->WaitOnController(controller);
}

void ScriptWaitOnDialog(ScriptObject* thread, int32_t dialogID, int32_t dlgID) {
    if (dialogID == -1 && dlgID == -1)
        return;
    ScriptManager::SleepThread(thread);
    if (!IsSleeping(thread))
        return;
    if (dialogID == -1)
        thread->WaitOnDlg(dlgID);
    else
        thread->WaitOnDialog(dialogID);
}

void ScriptWakeDialogWaiters(int32_t dialogID, int32_t dlgID) {
    if (dialogID == -1 && dlgID == -1)
        return;
    for (ScriptObject* thread = ScriptObject::GetFirst(ScriptObject::eList_Threads); thread;
         thread = ScriptObject::GetNext(thread)) {
        const ThreadData* const data = thread->GetThreadData();
        if (!data || !IsSleeping(thread) || !(data->mFlags & ScriptObject::eWait_Dialog))
            continue;
        const bool awaited =
            dialogID != -1 ? data->mDialogInstanceID == dialogID : data->mDlgInstanceID == dlgID;
        // A sleep that ends at the next pass: its wake is the one the dialog's end would have given.
        if (awaited)
            thread->SetSleepTime(0.0f);
    }
}

int ScriptYield(lua_State* L) {
    return lua_yield(L, 0);
}

void ScriptReportError(std::string_view text) {
    if (ScriptManager::GetCurrentThread())
        ConsoleLine(eConsoleError, kScriptErrorChannel) << text;
}

void ScriptManager::KillThread(ScriptObject* thread) {
    if (thread)
        thread->SetThreadState(ScriptObject::eThread_Dead);
}

void ScriptManager::RunThreadPass() {
    if (!GetState())
        return;
    const float frameTime = FrameClock::Get().GetFrameTime();
    ScriptObject* thread = ScriptObject::GetFirst(ScriptObject::eList_Threads);
    while (thread) {
        if (SleepsOnThroughFrame(thread, frameTime)) {
            thread = ScriptObject::GetNext(thread);
            continue;
        }
        const Ptr<ScriptObject> hold(thread);
        ScriptObject* const next = ScriptObject::GetNext(thread);
        StepThread(thread, frameTime);
        // Threads made during the step were appended behind this one.
        if (OnThreadList(thread))
            thread = ScriptObject::GetNext(thread);
        else
            thread = OnThreadList(next) ? next : nullptr;
    }
}

void ScriptManager::ReapDeadThreads() {
    // Lowered before the walk: a thread made Dead while it runs (a finaliser may run a script) raises it
    // again, and so does one kept.
    bool& deadPossible = GetScriptObjectRegistry().mbDeadThreadsPossible;
    ScriptObject* thread = deadPossible ? ScriptObject::GetFirst(ScriptObject::eList_Threads) : nullptr;
    deadPossible = false;
    while (thread) {
        // Counted while this thread is let go of: that may run the collector, and a script's finaliser may
        // reap in its turn, which would delete the next thread under this walk.
        const Ptr<ScriptObject> next = ScriptObject::GetNext(thread);
        if (thread->GetKind() == ScriptObject::eKind_Thread &&
            thread->IsThreadState(ScriptObject::eThread_Dead)) {
            if (thread->GetRefCount() != 0) {
                ConsoleLine(eConsoleNotice, kScriptErrorChannel)
                    << "A dead script thread is still referenced " << thread->GetRefCount()
                    << " times and is kept";
                deadPossible = true;
            } else {
                ThreadData* const data = thread->GetThreadData();
                ReleaseRef(data->mCoroutineRef);
                data->mCoroutineRef = kNoRef;
                thread->ClearWaits();
                ReleaseThreadObject(thread);
            }
        }
        thread = next.get();
    }
    PaceCollection();
}

void ScriptManager::ReleaseThreadObject(ScriptObject* object) {
    if (!object)
        return;
    lua_State* const main = GetState();
    if (object->GetTableRef() != kNoRef && main) {
        {
            // A table made anew (a script overwrote the slot that held it) may run the collector, and a
            // script's finaliser may reap: counted meanwhile, the object is not deleted under this call.
            const Ptr<ScriptObject> held(object);
            ScriptPushObjectTable(main, object, true);
        }
        object->ReleaseToCollector(main, true);
        lua_pop(main, 1);
    } else if (object->IsReleased()) {
        object->ReleaseToCollector(nullptr, false);
    } else {
        delete object;
    }
}
