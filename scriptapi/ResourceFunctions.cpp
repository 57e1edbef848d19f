// The script functions of resources: writing the user's preferences back.
#include "app/GameEngine.h"
#include "app/platform/Platform.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"

namespace {

// Its arguments stay where they are; the answer follows them.
int luaSavePrefs(lua_State* L) {
    Platform::NotifyStorageAccess(true);
    const bool saved = GameEngine::SavePreferences();
    Platform::NotifyStorageAccess(false);
    lua_pushboolean(L, saved);
    return lua_gettop(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Resources, SavePrefs, &luaSavePrefs);
