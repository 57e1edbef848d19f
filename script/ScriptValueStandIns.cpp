// Stand-ins for the script side of property sets, containers and symbols and for script callbacks
// until their own files arrive: no such script object and no LUAFunction exists yet, so the handlers
// answer nothing and there is no reference to drop. Their owners replace this file.
#include "script/LUAFunction.h"
#include "script/ScriptHostState.h"
#include "script/lua/Lua.h"

int ScriptPropertySetIndex(lua_State*) {
    return 0;
}

int ScriptPropertySetNewIndex(lua_State*) {
    return 0;
}

int ScriptContainerIndex(lua_State*) {
    return 0;
}

int ScriptContainerNewIndex(lua_State*) {
    return 0;
}

int ScriptContainerIteratorCollect(lua_State*) {
    return 0;
}

int ScriptSymbolEquals(lua_State* L) {
    lua_pushboolean(L, false);
    return 1;
}

void LUAFunction::UnrefAll() {}
