// Property keys read and written by script functions through a property set's handle ("PropertyGet",
// "AgentSetProperty" and their kin). The set is loaded on demand and kept loaded for the call.
#pragma once
#include "object/Handle.h"

struct lua_State;
class PropertySet;
class Symbol;

// Pushes the key's value (ScriptManager::PushProperty), or nil when the set cannot be had.
void ScriptPushPropertyOnHandle(lua_State* L, const Handle<PropertySet>& set, const Symbol& key, bool report);
// Stores the value at `index` of L into the key (ScriptManager::SetPropertyFromLua).
void ScriptSetPropertyOnHandle(lua_State* L, const Handle<PropertySet>& set, const Symbol& key, int index);
