// What the script benchmarks share: a resource reached by their scripts through a global.
#pragma once
#include "object/MetaHandle.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/lua/Lua.h"

// The resource of the cache entry becomes the global `name` of the scripts, as a script gets it.
inline void ExposeResourceToScripts(lua_State* L, HandleObjectInfo* entry, const char* name) {
    const Ptr<ScriptObject> object =
        ScriptManager::GetScriptObject(entry, GetMetaClassDescription<HandleObjectInfo>());
    ScriptPushObjectTable(L, object.get(), true);
    lua_setglobal(L, name);
}
