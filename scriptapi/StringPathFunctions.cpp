// The script functions on symbols and path strings: symbols compared by value (strings hashed, so case
// does not matter), and a path's folder part and file name.
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

int luaSymbolCompare(lua_State* L) {
    const Symbol a = ScriptArgToSymbol(L, 1);
    const Symbol b = ScriptArgToSymbol(L, 2);
    return ScriptReturnBool(L, a == b);
}

int luaSymbolStringCompare(lua_State* L) {
    const Symbol a = ScriptArgToSymbol(L, 1);
    const Symbol b(ScriptArgToText(L, 2));
    return ScriptReturnBool(L, a == b);
}

// Up to and including the last '\', or without one the last '/'; empty without either.
int luaStringPath(lua_State* L) {
    return ScriptReturnString(L, ScriptArgToText(L, 1).GetDirectory());
}

// After the last '\', or without one the last '/'; the whole text without either.
int luaStringFilename(lua_State* L) {
    return ScriptReturnString(L, ScriptArgToText(L, 1).GetFileName());
}

} // namespace

CV_SCRIPT_FUNCTION(StringPaths, SymbolCompare, &luaSymbolCompare);
CV_SCRIPT_FUNCTION(StringPaths, SymbolStringCompare, &luaSymbolStringCompare);
CV_SCRIPT_FUNCTION(StringPaths, StringPath, &luaStringPath);
CV_SCRIPT_FUNCTION(StringPaths, StringFilename, &luaStringFilename);
