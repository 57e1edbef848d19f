// The script functions of remote file synchronisation: load a synced file system at once, queue a sync
// with or without loading after it, cancel the running transfer, erase a local copy. Names are checked
// here once: a name that is not one plain name segment is refused and reported.
#include "net/SyncFsManager.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

#include <string>

namespace {

// A name or function name: a string, else the empty text.
String SyncStringArg(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING)
        return String();
    size_t length = 0;
    const char* const text = lua_tolstring(L, index, &length);
    return String(std::string_view(text, length));
}

// The file-system name of the first argument; false (and the misuse reported) for a refused name.
bool SyncNameArg(lua_State* L, const char* function, String& name) {
    name = SyncStringArg(L, 1);
    if (SyncFs::Manager::IsValidName(name.View()))
        return true;
    ScriptFunctionFailed((std::string(function) + ": the file-system name must be one plain name").c_str());
    return false;
}

int luaSyncFsLoad(lua_State* L) {
    String name;
    const bool ok = SyncNameArg(L, "SyncFsLoad", name);
    lua_settop(L, 0);
    if (ok)
        SyncFs::Manager::Get().Load(name);
    return 0;
}

// SyncFsAsync / SyncFsRefreshAsync (name [, doneFunction [, progressFunction]]). A refused name still
// answers: done(false) on the next frame.
int QueueSync(lua_State* L, bool mount, const char* function) {
    String name;
    const bool ok = SyncNameArg(L, function, name);
    const String done = SyncStringArg(L, 2);
    const String progress = SyncStringArg(L, 3);
    lua_settop(L, 0);
    SyncFs::Manager::Get().QueueRequest(ok ? name : String(), mount, done, progress);
    return 0;
}

int luaSyncFsAsync(lua_State* L) {
    return QueueSync(L, false, "SyncFsAsync");
}

int luaSyncFsRefreshAsync(lua_State* L) {
    return QueueSync(L, true, "SyncFsRefreshAsync");
}

int luaSyncFsCancel(lua_State* L) {
    lua_settop(L, 0);
    SyncFs::Manager::Get().Cancel();
    return 0;
}

int luaSyncFsErase(lua_State* L) {
    String name;
    const bool ok = SyncNameArg(L, "SyncFsErase", name);
    lua_settop(L, 0);
    if (ok)
        SyncFs::Manager::Get().Erase(name);
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(RemoteSync, SyncFsLoad, &luaSyncFsLoad);
CV_SCRIPT_FUNCTION(RemoteSync, SyncFsAsync, &luaSyncFsAsync);
CV_SCRIPT_FUNCTION(RemoteSync, SyncFsRefreshAsync, &luaSyncFsRefreshAsync);
CV_SCRIPT_FUNCTION(RemoteSync, SyncFsCancel, &luaSyncFsCancel);
CV_SCRIPT_FUNCTION(RemoteSync, SyncFsErase, &luaSyncFsErase);
