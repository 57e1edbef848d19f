// A script state with an object cache.
#include "tests/script/ScriptCacheFixture.h"

#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

namespace cvtest {

ScriptCacheTest::ScriptCacheTest() {
    RegisterMetaClassDescriptions();
    ScriptManager::Initialize();
    L = ScriptManager::GetState();
}

// This body runs before mCache is destroyed as a member, so the cache still exists while the
// script side shuts down.
ScriptCacheTest::~ScriptCacheTest() {
    // Script objects let go of the cache's records before the cache goes.
    ScriptManager::Shutdown();
    mCache.Shutdown();
}

// Exactly one value is added either way: on failure the message is replaced by nil, so the index
// returned is valid and the test can go on.
int ScriptCacheTest::Push(const std::string& expression) {
    if (luaL_loadstring(L, ("return " + expression).c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    return lua_gettop(L);
}

PropertySet* ScriptCacheTest::AddPropertySet(const char* name) {
    PropertySet* const set = new PropertySet;
    HandleObjectInfo* const entry =
        mCache.AddObject(String(name), set, GetMetaClassDescription<PropertySet>());
    // The cache must hold this very object, not a copy, or changes through the returned pointer
    // would miss it.
    EXPECT_EQ(entry->mpObject, set);
    return set;
}

// The Ptr keeps the script object referenced until its table is stored; lua_setglobal pops the
// table, leaving the stack level.
void ScriptCacheTest::Expose(void* object, MetaClassDescription* type, const char* global) {
    const Ptr<ScriptObject> scriptObject = ScriptManager::GetScriptObject(object, type);
    ScriptPushObjectTable(L, scriptObject.get(), false);
    lua_setglobal(L, global);
}

// The result is a plain pointer that adds no reference of its own.
ScriptObject* ScriptCacheTest::ObjectOf(const char* global) {
    lua_getglobal(L, global);
    ScriptObject* const object = ScriptObject::FromTable(L, -1);
    lua_pop(L, 1);
    return object;
}

} // namespace cvtest
