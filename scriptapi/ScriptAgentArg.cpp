// The agent argument: names looked up case-blind, agent tables and agent resource objects.
#include "scriptapi/ScriptAgentArg.h"

#include "foundation/Console.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "scene/Agent.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptObject.h"
#include "script/ScriptObjectRegistry.h"
#include "scriptapi/ScriptApiSupport.h"
#include "script/ScriptValueSupport.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

Agent* ScriptArgToAgent(lua_State* L, int index) {
    if (ScriptIsString(L, index)) {
        String name;
        ScriptArgText(L, index, name);
        return Agent::FindAgent(Symbol(name));
    }
    const Ptr<ScriptObject> object = ScriptArgToObject(L, index);
    if (!object)
        return nullptr;
    if (IsScriptAgentType(object->GetObjectDescription()))
        return static_cast<Agent*>(object->GetObject());
    HandleObjectInfo* const entry = ScriptObjectEntry(object.get());
    if (!entry)
        return nullptr;
    if (entry->mpObjDescription != GetMetaClassDescription<Agent>()) {
        ScriptFunctionFailed("an agent was expected, not a resource of another type");
        return nullptr;
    }
    return static_cast<Agent*>(entry->FetchObject());
}

int ScriptPushAgent(lua_State* L, Agent* agent) {
    // Through the agent, which names its own type: finding the type by name answers nothing until something
    // has described it, and an object made without its type stays typeless for the agent's life.
    const Ptr<ScriptObject> object = agent ? agent->GetScriptObject() : nullptr;
    if (!object) {
        lua_pushnil(L);
        return lua_gettop(L);
    }
    return ScriptPushObjectTable(L, object.get(), false);
}
