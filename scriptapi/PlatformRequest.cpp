// The platform requests of script threads.
#include "scriptapi/PlatformRequest.h"

#include "app/platform/Platform.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptThreads.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

#include <string>

namespace {

// Only reports: the callers carry on after it, so a call from outside a script thread still
// returns its usual results.
void RequireScriptThread(const char* function) {
    if (!ScriptManager::GetCurrentThread())
        ScriptFunctionFailed(
            (std::string(function) + ": only a script thread can make this request").c_str());
}

// Whether the request put the calling thread to sleep, so that it yields instead of returning.
bool RequestSleeps(lua_State* L) {
    // All three conditions are needed: a current thread, put to sleep by the request, on a Lua
    // state that can be suspended here.
    ScriptObject* const thread = ScriptManager::GetCurrentThread();
    return thread && thread->IsThreadState(ScriptObject::eThread_Sleeping) && ScriptCanSuspend(L);
}

} // namespace

int ScriptRequestAchievementsOverlay(lua_State* L, const char* function) {
    RequireScriptThread(function);
    lua_settop(L, 0);
    if (Platform* const platform = GetPlatform())
        platform->ShowAchievementsOverlay();
    // Asked only after the platform call, since that call is what could put the thread to sleep;
    // tested earlier, the thread would run on.
    return RequestSleeps(L) ? ScriptYield(L) : 0;
}

int ScriptRequestAchievementList(lua_State* L, const char* function) {
    RequireScriptThread(function);
    lua_settop(L, 0);
    if (RequestSleeps(L))
        return ScriptYield(L);
    // Reached when the thread stays awake: one nil, not an empty result list.
    lua_pushnil(L);
    return 1;
}

int ScriptRequestSignIn(lua_State* L, const char* function) {
    RequireScriptThread(function);
    lua_settop(L, 0);
    return RequestSleeps(L) ? ScriptYield(L) : 0;
}
