// Stand-ins for script objects and script threads until their own files arrive: no script object
// exists yet, so a "thread" is a coroutine run once to its first yield or its end and then let go.
// The shapes are those of the thread scheduler and the script object table, which replace this file.
#include "script/ScriptManager.h"

#include "script/ScriptHostState.h"
#include "script/lua/Lua.h"

void PtrModifyRefCount(ScriptObject*, int) {}

Ptr<ScriptObject> ScriptManager::StartThread(lua_State* L, int index) {
    lua_State* const main = GetState();
    if (!main || !lua_isfunction(L, index))
        return nullptr;
    const int argCount = lua_gettop(L) - index;

    // The coroutine is made and resumed through the built-in helpers, as every script thread is.
    PushGlobalRef(L, GetCreateCoroutineRef());
    lua_pushvalue(L, index);
    if (lua_pcall(L, 1, 1, 0) != 0 || !lua_isthread(L, -1)) {
        ReportScriptFailure(kScriptErrorChannel, "Script thread not created", L, -1);
        lua_settop(L, index - 1);
        return nullptr;
    }
    lua_State* const coroutine = lua_tothread(L, -1);
    // Held by a reference while it runs, as a thread holds its coroutine.
    lua_pushvalue(L, -1);
    if (L != main)
        lua_xmove(L, main, 1);
    const int coroutineRef = luaL_ref(main, LUA_GLOBALSINDEX);

    // coroutine.resume, the coroutine and the arguments take the place of the function and its
    // arguments.
    PushGlobalRef(L, GetCoroutineResumeRef());
    const int resume = lua_gettop(L);
    lua_pushvalue(L, resume - 1);
    for (int i = 1; i <= argCount; ++i)
        lua_pushvalue(L, index + i);
    for (int i = index; i < resume; ++i)
        lua_remove(L, index);

    const Ptr<ScriptObject> savedThread = GetCurrentThread();
    lua_State* const savedCoroutine = GetCurrentCoroutineState();
    SetCurrentThread(nullptr);
    SetCurrentCoroutineState(coroutine);
    const bool resumed = lua_pcall(L, argCount + 1, LUA_MULTRET, 0) == 0;
    SetCurrentThread(savedThread.get());
    SetCurrentCoroutineState(savedCoroutine);

    if (!resumed) {
        ReportScriptFailure(kScriptErrorChannel, "Script thread failed", L, -1);
    } else {
        // A failed run leaves false and its error text: the thread ends, reported once.
        if (!lua_toboolean(L, index))
            ReportScriptFailure(kScriptErrorChannel, "Script thread failed", L, index + 1);
        lua_remove(L, index);
    }
    luaL_unref(main, LUA_GLOBALSINDEX, coroutineRef);
    return nullptr;
}

void ScriptManager::KillThread(ScriptObject*) {}

void ScriptManager::RunThreadPass() {}

void ScriptManager::ReapDeadThreads() {
    PaceCollection();
}

void ScriptManager::PollSleepHandlers() {}

void ScriptManager::DestroyAllScriptObjects() {}

void ScriptManager::DeleteReleasedScriptObjects() {}

bool AppendScriptObjectText(lua_State*, int, String&) {
    return false;
}

int ScriptPushObjectTable(lua_State* L, ScriptObject*, bool) {
    lua_pushnil(L);
    return lua_gettop(L);
}

int ScriptCollectedObjectCollect(lua_State*) {
    return 0;
}
