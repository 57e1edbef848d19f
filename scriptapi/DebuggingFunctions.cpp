// The script functions of debugging: tracing, a debugger break, memory validation, statistics and
// object tracking keep their script interface and do nothing in the shipped engine, except telling
// whether an argument is an engine object.
#include "script/ScriptFunctionList.h"
#include "script/ScriptObject.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// The trace output is empty: the text is read for nothing.
int luaTrace(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

// Anything that is no script object is reported; the tracking itself is empty.
int luaTrackC3Object(lua_State* L) {
    ScriptArgToObject(L, 1);
    lua_settop(L, 0);
    return 0;
}

int luaValidateC3Object(lua_State* L) {
    const bool valid = ScriptArgToObject(L, 1) != nullptr;
    return ScriptReturnBool(L, valid);
}

} // namespace

CV_SCRIPT_FUNCTION(Debugging, Trace, &luaTrace);
CV_SCRIPT_FUNCTION(Debugging, BreakIntoDebugger, &ScriptReturnArguments);
CV_SCRIPT_FUNCTION(Debugging, ValidateMemory, &ScriptReturnArguments);
CV_SCRIPT_FUNCTION(Debugging, DisableStats, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(Debugging, TrackC3Object, &luaTrackC3Object);
CV_SCRIPT_FUNCTION(Debugging, ValidateC3Object, &luaValidateC3Object);
