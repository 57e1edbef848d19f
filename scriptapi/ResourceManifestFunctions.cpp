// The script functions of resource manifests (the names of every cached resource, written to a file in
// the home folder and loaded back in one go), of the script text the cache runs during long loads, and
// the purges this engine leaves to its own unload passes.
#include <memory>

#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "foundation/Set.h"
#include "object/MetaContainers.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFileInterface.h"
#include "object/ObjCacheManager.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/ResourceManifest.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

const char* const kChannel = "FileSystem";

// The home folder (location slot 2), made current: manifests live there under their file-name part, so a
// name from a script never reaches another folder.
FileSys_Directory* ManifestFolder() {
    FileSysBase* const fs = FileSysBase::Get();
    if (!fs)
        return nullptr;
    fs->SetCurrentDirectoryFromLocation(FileSysBase::eLocation_Pack);
    return fs->GetLocation(FileSysBase::eLocation_Pack);
}

bool WriteManifest(const String& fileName, Set<String>& names) {
    FileSys_Directory* const folder = ManifestFolder();
    if (!folder || fileName.empty())
        return false;
    MetaStream stream;
    if (!stream.Open(folder->GetPath() + fileName, MetaStream::eMetaStream_Write))
        return false;
    const bool written = PerformMetaSerialize(stream, &names, GetMetaClassDescription<Set<String>>());
    return stream.Close() && written;
}

// A manifest that does not read whole names nothing: no resource of it is loaded.
bool ReadManifest(const String& fileName, Set<String>& names) {
    FileSys_Directory* const folder = ManifestFolder();
    FileInterface* const file = folder && !fileName.empty() ? folder->OpenFile(fileName, eFileRead) : nullptr;
    if (!file) {
        ConsoleLine(eConsoleError, kChannel) << "No resource manifest " << fileName;
        return false;
    }
    return ReadResourceManifest(std::make_unique<MetaStreamFileInterface>(file, true), names);
}

int luaResourceSaveManifest(lua_State* L) {
    const String fileName = pathname::FileName(ScriptArgToText(L, 1).View());
    Set<String> names;
    if (ObjCacheManager* const cache = ObjCacheManager::Get()) {
        cache->GetObjectNames(names, String());
        if (!WriteManifest(fileName, names))
            ConsoleLine(eConsoleError, kChannel) << "Cannot write the resource manifest " << fileName;
    }
    return ScriptReturnNothing(L);
}

int luaResourceLoadManifest(lua_State* L) {
    const String fileName = pathname::FileName(ScriptArgToText(L, 1).View());
    Set<String> names;
    if (ReadManifest(fileName, names))
        LoadManifestResources(names);
    return ScriptReturnNothing(L);
}

int luaResourceSetLoadingCall(lua_State* L) {
    const String code = ScriptArgToText(L, 1);
    if (ObjCacheManager* const cache = ObjCacheManager::Get())
        cache->SetLoadingCall(code);
    return ScriptReturnNothing(L);
}

int luaResourceGetLoadingCall(lua_State* L) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    return ScriptReturnString(L, cache ? cache->GetLoadingCall() : String());
}

// The purges read their arguments and change nothing: the cache's unload passes decide what goes.
int luaResourcePurge(lua_State* L) {
    return ScriptReturnNothing(L);
}

// Keeps its arguments: they come back as its results.
int luaResourcePurgeUnreferencedObjects(lua_State* L) {
    return lua_gettop(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Resources, ResourceSaveManifest, &luaResourceSaveManifest);
CV_SCRIPT_FUNCTION(Resources, ResourceLoadManifest, &luaResourceLoadManifest);
CV_SCRIPT_FUNCTION(Resources, ResourceSetLoadingCall, &luaResourceSetLoadingCall);
CV_SCRIPT_FUNCTION(Resources, ResourceGetLoadingCall, &luaResourceGetLoadingCall);
CV_SCRIPT_FUNCTION(Resources, ResourcePurge, &luaResourcePurge);
CV_SCRIPT_FUNCTION(Resources, ResourcePurgeToCeiling, &luaResourcePurge);
CV_SCRIPT_FUNCTION(Resources, ResourcePurgeUnreferencedObjects, &luaResourcePurgeUnreferencedObjects);
