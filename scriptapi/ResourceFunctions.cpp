// The script functions of resources: making new ones, finding, loading, preloading, unloading, reverting,
// saving and deleting them by name or resource object, and writing the user's preferences back.
#include "app/GameEngine.h"
#include "app/platform/Platform.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaHandle.h"
#include "object/MetaOperation.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/ObjCacheManager.h"
#include "script/ScriptChannels.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptObject.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ResourceArgs.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// Where Create puts a new resource: the save folder, the folder the name names (made when missing), or
// the home folder (location slot 2). A relative folder lies below the home folder; an absolute one must
// lie inside a mounted folder. Null when there is none.
FileSys_Directory* CreateTarget(FileSysBase& fs, const String& folderPart, bool inUserFolder) {
    if (inUserFolder) {
        fs.SetCurrentDirectoryFromLocation(FileSysBase::eLocation_Save);
        return fs.GetLocation(FileSysBase::eLocation_Save);
    }
    if (folderPart.empty()) {
        fs.SetCurrentDirectoryFromLocation(FileSysBase::eLocation_Pack);
        return fs.GetLocation(FileSysBase::eLocation_Pack);
    }
    if (pathname::IsAbsolute(folderPart))
        return fs.CreateDirectoryPath(folderPart);
    return fs.CreateDirectoryPath(fs.GetLocationPath(FileSysBase::eLocation_Pack) + folderPart);
}

bool FolderHolds(FileSys_Directory& folder, const String& fileName) {
    const bool found = !folder.FindFirst(fileName).empty();
    folder.CloseFind();
    return found;
}

// A new default object of the file name's type written to the path (or, memory only, handed to the
// cache under the file name).
bool CreateResource(MetaClassDescription& type, String fileName, const String& path, bool memoryOnly) {
    void* const object = type.New();
    if (!object)
        return false;
    RunMetaOperation(object, &type, nullptr, eMetaOp_SetObjectName, &fileName);
    if (memoryOnly) {
        ObjCacheManager* const cache = ObjCacheManager::Get();
        if (cache && cache->AddObject(fileName, object, &type)->HasFlags(HandleObjectInfo::eObjInfo_InCache))
            return true;
        type.Delete(object);
        return false;
    }
    MetaStream stream;
    bool written = stream.Open(path, MetaStream::eMetaStream_Write);
    if (written) {
        written = PerformMetaSerialize(stream, object, &type);
        written = stream.Close() && written;
        if (written)
            ConsoleLine(eConsoleNotice, "FileSystem") << "Created " << ConsoleFileName(path.View());
    }
    type.Delete(object);
    return written;
}

// Create(name [, in user folder [, memory only]]): the flags by the number of arguments.
int luaCreate(lua_State* L) {
    const int args = lua_gettop(L);
    String name = ScriptArgToText(L, 1);
    const bool inUserFolder = (args == 2 || args == 3) && lua_toboolean(L, 2);
    const bool memoryOnly = args == 3 && lua_toboolean(L, 3);
    lua_settop(L, 0);
    name.ReplaceForwardSlashes();
    const String folderPart = pathname::Directory(name.View());
    const String fileName = pathname::FileName(name.View());
    FileSysBase* const fs = FileSysBase::Get();
    if (!fs || fileName.empty())
        return ScriptReturnBool(L, false);
    const StorageAccessScope bracket(inUserFolder && !memoryOnly);
    FileSys_Directory* const folder = CreateTarget(*fs, folderPart, inUserFolder);
    if (!folder) {
        ConsoleLine(eConsoleError, kScriptErrorChannel) << "Create: no folder for " << name;
        return ScriptReturnBool(L, false);
    }
    if (FolderHolds(*folder, fileName)) {
        ConsoleLine(eConsoleError, kScriptErrorChannel) << "Create: " << name << " exists already";
        return ScriptReturnBool(L, false);
    }
    MetaClassDescription* const type = MetaClassDescription::FindByExtension(fileName.GetExtension());
    const bool created = type && CreateResource(*type, fileName, folder->GetPath() + fileName, memoryOnly);
    return ScriptReturnBool(L, created);
}

// A table stands for its resource object when it carries one; a name for the cache's entry of it.
int luaResourceExists(lua_State* L) {
    bool exists = false;
    if (ScriptIsString(L, 1)) {
        ObjCacheManager* const cache = ObjCacheManager::Get();
        exists = cache && cache->ExistObject(ScriptArgToText(L, 1));
    } else if (lua_istable(L, 1)) {
        exists = ScriptArgToObject(L, 1) != nullptr;
    }
    return ScriptReturnBool(L, exists);
}

// The resource object of a loaded entry; nil, the console marked, when the object cannot be had.
int PushLoaded(lua_State* L, HandleObjectInfo* entry, bool withDependents) {
    const HandleBase handle(entry);
    lua_settop(L, 0);
    if (!entry || !handle.GetObject()) {
        ConsoleLine(eConsoleError, "");
        return ScriptReturnNil(L);
    }
    if (withDependents)
        ScriptLoadDependentResources(handle);
    ScriptPushHandleObject(L, handle);
    return 1;
}

// A table is handed back as it is (its resource object, or the plain table).
int luaLoad(lua_State* L) {
    if (lua_istable(L, 1)) {
        lua_settop(L, 1);
        return 1;
    }
    if (!ScriptIsString(L, 1))
        return ScriptReturnNil(L);
    return PushLoaded(L, ScriptArgToResourceEntry(L, 1), false);
}

int luaPreLoad(lua_State* L) {
    if (!ScriptIsString(L, 1) && !lua_istable(L, 1))
        return ScriptReturnNil(L);
    HandleObjectInfo* const entry = ScriptArgToResourceEntry(L, 1);
    const StorageAccessScope bracket;
    return PushLoaded(L, entry, true);
}

// The entry's asynchronous preload loads nothing on this platform, so the answer is false.
int luaPreloadAsync(lua_State* L) {
    ScriptArgToResourceEntry(L, 1);
    const StorageAccessScope bracket;
    return ScriptReturnBool(L, false);
}

int luaUnload(lua_State* L) {
    if (HandleObjectInfo* const entry = ScriptArgToResourceEntry(L, 1))
        entry->Unload();
    return ScriptReturnNothing(L);
}

int luaUnloadAll(lua_State* L) {
    if (ObjCacheManager* const cache = ObjCacheManager::Get())
        cache->FlushUnused();
    return ScriptReturnNothing(L);
}

int luaResourceSetNonPurgable(lua_State* L) {
    if (HandleObjectInfo* const entry = ScriptArgToResourceEntry(L, 1))
        entry->SetNonPurgeable(lua_toboolean(L, 2) != 0);
    return ScriptReturnNothing(L);
}

// The entry leaves the cache (scripts holding its object see no resource from now on), then its file
// goes. Only a bare resource name reaches the file system. A record outside the cache (an object made
// in memory, a property set's own record) names no resource: false, and a file that merely shares its
// name stays on the disk.
int luaResourceDelete(lua_State* L) {
    HandleObjectInfo* const entry = ScriptArgToResourceEntry(L, 1);
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!entry || !cache || !entry->HasFlags(HandleObjectInfo::eObjInfo_InCache))
        return ScriptReturnBool(L, false);
    const Ptr<HandleObjectInfo> held(entry);
    const String name = entry->mObjectName;
    entry->Unload();
    if (const Ptr<ScriptObject> object = ScriptObject::FindForObject(entry))
        object->SetObject(nullptr, nullptr);
    entry->SetNonPurgeable(false);
    cache->RemoveObject(entry);
    if (FileSysBase* const fs = FileSysBase::Get(); fs && HandleObjectInfo::IsBareResourceName(name)) {
        const StorageAccessScope bracket;
        fs->DeleteFile(name);
    }
    return ScriptReturnBool(L, true);
}

// Revert(resource [, file name]): the file name counts only when exactly two arguments are given.
int luaRevert(lua_State* L) {
    const String alternate = lua_gettop(L) == 2 ? ScriptArgToText(L, 2) : String();
    HandleObjectInfo* const entry = ScriptArgToResourceEntry(L, 1);
    if (!entry)
        return ScriptReturnBool(L, false);
    const StorageAccessScope bracket;
    return ScriptReturnBool(L, entry->Reload(alternate));
}

int luaSave(lua_State* L) {
    HandleObjectInfo* const entry = ScriptArgToResourceEntry(L, 1);
    if (!entry) {
        ConsoleLine(eConsoleError, "");
        return ScriptReturnBool(L, false);
    }
    const StorageAccessScope bracket;
    return ScriptReturnBool(L, entry->Save());
}

// Its arguments stay where they are; the answer follows them.
int luaSavePrefs(lua_State* L) {
    const StorageAccessScope bracket;
    lua_pushboolean(L, GameEngine::SavePreferences());
    return lua_gettop(L);
}

// Only a resource object has a name here: any other argument gives the empty text.
int luaResourceGetName(lua_State* L) {
    String name;
    if (lua_istable(L, 1))
        if (HandleObjectInfo* const entry = ScriptArgToResourceEntry(L, 1))
            name = entry->mObjectName;
    return ScriptReturnString(L, name);
}

} // namespace

CV_SCRIPT_FUNCTION(Resources, Create, &luaCreate);
CV_SCRIPT_FUNCTION(Resources, ResourceExists, &luaResourceExists);
CV_SCRIPT_FUNCTION(Resources, Load, &luaLoad);
CV_SCRIPT_FUNCTION(Resources, PreLoad, &luaPreLoad);
CV_SCRIPT_FUNCTION(Resources, PreloadAsync, &luaPreloadAsync);
CV_SCRIPT_FUNCTION(Resources, Unload, &luaUnload);
CV_SCRIPT_FUNCTION(Resources, UnloadAll, &luaUnloadAll);
CV_SCRIPT_FUNCTION(Resources, ResourceSetNonPurgable, &luaResourceSetNonPurgable);
CV_SCRIPT_FUNCTION(Resources, ResourceDelete, &luaResourceDelete);
CV_SCRIPT_FUNCTION(Resources, Revert, &luaRevert);
CV_SCRIPT_FUNCTION(Resources, Save, &luaSave);
CV_SCRIPT_FUNCTION(Resources, SavePrefs, &luaSavePrefs);
CV_SCRIPT_FUNCTION(Resources, ResourceGetName, &luaResourceGetName);
