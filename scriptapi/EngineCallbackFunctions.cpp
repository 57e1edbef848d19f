// The script functions on the engine's own running: the frame number, a flush of the resource cache,
// and functions that run for every agent set up from then on.
#include "foundation/EngineFunctions.h"
#include "object/ObjCacheManager.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

namespace {

int luaEngineGetFrameNumber(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnumber(L, static_cast<float>(GetFrameNumber()));
    return 1;
}

// Keeps its arguments: they come back as its results.
int luaEngineFlushCache(lua_State* L) {
    if (ObjCacheManager* const cache = ObjCacheManager::Get())
        cache->FlushUnused();
    return lua_gettop(L);
}

// The last argument is referenced as it is: a value that is no function fails only when the agent
// set-up calls it, which it does in protected mode. The same function added twice runs twice.
int luaEngineAddOnAgentSetupCallback(lua_State* L) {
    if (lua_gettop(L) > 0)
        ScriptManager::AddAgentSetupCallback(luaL_ref(L, LUA_GLOBALSINDEX));
    lua_settop(L, 0);
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(EngineCallbacks, EngineGetFrameNumber, &luaEngineGetFrameNumber);
CV_SCRIPT_FUNCTION(EngineCallbacks, EngineFlushCache, &luaEngineFlushCache);
CV_SCRIPT_FUNCTION(EngineCallbacks, EngineAddOnAgentSetupCallback, &luaEngineAddOnAgentSetupCallback);
