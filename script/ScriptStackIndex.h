// Stack indices of the script host's Lua calls.
#pragma once
#include "script/lua/Lua.h"

// The index as counted from the bottom of L's stack, so that it still names the same slot after pushes:
// a negative index counts from the top; positive ones and pseudo-indices (the registry and below) are
// kept.
inline int AbsoluteIndex(lua_State* L, int index) {
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
}
