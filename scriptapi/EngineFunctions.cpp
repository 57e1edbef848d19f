// The script functions of the engine itself: ending the run and reaching the engine's preferences.
#include "app/GameEngine.h"
#include "app/MessageQueue.h"
#include "object/PropertySet.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptObject.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// The quit request's code: the main loop ends on the request whatever it carries, and the run's exit
// code stays the run's own.
constexpr int kScriptQuitCode = 1;

// Keeps its arguments: they come back as its results.
int luaEngineQuit(lua_State* L) {
    MessageQueue::PostQuit(kScriptQuitCode);
    return lua_gettop(L);
}

// The engine preference set as its resource object; nothing without an engine.
int luaGetPreferences(lua_State* L) {
    lua_settop(L, 0);
    const Handle<PropertySet>* const prefs = GameEngine::GetPrefsHandle();
    const Ptr<ScriptObject> object = prefs ? ScriptObjectFromHandle(*prefs) : nullptr;
    if (!object)
        return 0;
    ScriptPushObjectTable(L, object.get(), true);
    return 1;
}

} // namespace

CV_SCRIPT_FUNCTION(Engine, EngineQuit, &luaEngineQuit);
CV_SCRIPT_FUNCTION(Engine, GetPreferences, &luaGetPreferences);
