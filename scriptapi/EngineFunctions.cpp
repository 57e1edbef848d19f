// The script functions of the engine itself: ending the run.
#include "app/MessageQueue.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"

namespace {

// The quit request's code: the main loop ends on the request whatever it carries, and the run's exit
// code stays the run's own.
constexpr int kScriptQuitCode = 1;

// Keeps its arguments: they come back as its results.
int luaEngineQuit(lua_State* L) {
    MessageQueue::PostQuit(kScriptQuitCode);
    return lua_gettop(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Engine, EngineQuit, &luaEngineQuit);
