// The script face of a database connection the engine does not have: nothing connects.
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"

namespace {

// Keeps its arguments, then false.
int luaSQLConnect(lua_State* L) {
    lua_pushboolean(L, 0);
    return lua_gettop(L);
}

// Keeps its arguments.
int luaSQLDisconnect(lua_State* L) {
    return lua_gettop(L);
}

int luaSQLIgnored(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Database, SQLConnect, &luaSQLConnect);
CV_SCRIPT_FUNCTION(Database, SQLDisconnect, &luaSQLDisconnect);
CV_SCRIPT_FUNCTION(Database, SQLSetLanguage, &luaSQLIgnored);
CV_SCRIPT_FUNCTION(Database, SQLSetProjectName, &luaSQLIgnored);
