// A check the script fuzz targets make once their world is set up: the script functions recognise the
// table of an agent the scene holds, so that calls passing it reach the agent and not the error path.
#pragma once
#include "fuzz/support/FuzzTarget.h"
#include "script/lua/Lua.h"

#include <string>

// Stops the input when AgentFind(name) does not give a table the functions read as that agent.
inline void RequireScriptAgent(lua_State* L, const char* name) {
    const std::string check = std::string("local a = AgentFind('") + name + "') return AgentGetName(a) == '" +
                              name + "' and AgentGetScene(a) ~= nil";
    const bool known =
        luaL_loadstring(L, check.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0 && lua_toboolean(L, -1);
    lua_settop(L, 0);
    if (!known)
        FuzzFail("the script functions do not recognise the table of an agent of the open scene");
}
