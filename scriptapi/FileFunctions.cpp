// The script functions on files: the engine's standard folders, finding, testing, copying and deleting
// files through the file system, a resource file's write permission, file names taken apart, and the
// script folder that relative names from scripts start in.
#include "app/GameEngine.h"
#include "app/platform/Platform.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "platform/FileSystem.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptFolder.h"

#include <string>
#include <vector>

namespace {

// The permission modes of FileSysBase::SetFilePermissions.
constexpr int kPermissionWritable = 1;
constexpr int kPermissionReadOnly = 2;
// A script shipped only in its enciphered form still counts as present.
constexpr const char* kScriptExtension = "lua";
constexpr const char* kEncipheredScriptExtension = "lenc";
// The longest path a global existence test takes, in bytes, its terminator included.
constexpr size_t kGlobalPathLimit = 260;

int luaFileIsLastErrorCorruptSaveFile(lua_State* L) {
    return ScriptReturnBool(L, false);
}

int luaFileClearLastErrorCorruptSaveFile(lua_State* L) {
    return ScriptReturnNothing(L);
}

String LocationPath(int location) {
    FileSysBase* const fs = FileSysBase::Get();
    return fs ? fs->GetLocationPath(location) : String();
}

int luaFileGetHomeDirectory(lua_State* L) {
    return ScriptReturnString(L, LocationPath(FileSysBase::eLocation_Pack));
}

int luaFileGetProjectDirectory(lua_State* L) {
    return ScriptReturnString(L, LocationPath(FileSysBase::eLocation_Install));
}

int luaFileGetUserDirectory(lua_State* L) {
    const StorageAccessScope storage;
    return ScriptReturnString(L, LocationPath(FileSysBase::eLocation_Save));
}

int luaFileGetWorkingDirectory(lua_State* L) {
    FileSysBase* const fs = FileSysBase::Get();
    return ScriptReturnString(L, fs ? fs->GetCurrentDirectoryPath() : String());
}

// The resource's file gets the permission, unless it is the engine's preference set, whose file keeps
// its own.
void SetResourcePermission(lua_State* L, int mode) {
    const String name = ScriptArgToHandleBase(L, 1).GetObjectName();
    lua_settop(L, 0);
    FileSysBase* const fs = FileSysBase::Get();
    String resolved = name;
    if (!fs || name.empty() || !fs->ResolvePath(resolved))
        return;
    const Handle<PropertySet>* const prefs = GameEngine::GetPrefsHandle();
    if (prefs && pathname::EqualsIgnoreCase(prefs->GetObjectName().c_str(), name.c_str()))
        return;
    const StorageAccessScope storage;
    fs->SetFilePermissions(name, mode);
}

int luaFileMakeWriteable(lua_State* L) {
    SetResourcePermission(L, kPermissionWritable);
    return 0;
}

int luaFileMakeReadOnly(lua_State* L) {
    SetResourcePermission(L, kPermissionReadOnly);
    return 0;
}

int luaFileCompleteName(lua_State* L) {
    String name = ScriptArgToText(L, 1);
    FileSysBase* const fs = FileSysBase::Get();
    String resolved = name;
    if (fs && fs->ResolvePath(resolved))
        name = resolved;
    return ScriptReturnString(L, name);
}

int ReturnNameOrNil(lua_State* L, const String& name) {
    return name.empty() ? ScriptReturnNil(L) : ScriptReturnString(L, name);
}

// Searches the named folder, or the home folder when no such folder is known.
int luaFileFindFirst(lua_State* L) {
    const String pattern = ScriptArgToText(L, 1);
    const String folder = ScriptArgToText(L, 2);
    lua_settop(L, 0);
    const StorageAccessScope storage;
    FileSysBase* const fs = FileSysBase::Get();
    if (!fs)
        return ScriptReturnNil(L);
    fs->SetCurrentDirectoryFromLocation(FileSysBase::eLocation_Pack);
    fs->SetCurrentDirectoryByName(folder);
    return ReturnNameOrNil(L, fs->FindFirstFile(pattern));
}

int luaFileFindNext(lua_State* L) {
    const String pattern = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    const StorageAccessScope storage;
    FileSysBase* const fs = FileSysBase::Get();
    return ReturnNameOrNil(L, fs ? fs->FindNextFile(pattern) : String());
}

// The bare file name in any searched folder (every folder part dropped, whichever separators it uses);
// a missing ".lua" script is looked for as ".lenc".
int luaFileExists(lua_State* L) {
    String name = pathname::FileName(ScriptArgToText(L, 1).c_str());
    lua_settop(L, 0);
    const StorageAccessScope storage;
    FileSysBase* const fs = FileSysBase::Get();
    if (!fs)
        return ScriptReturnBool(L, false);
    bool found = fs->ExistFile(name);
    if (!found && pathname::EqualsIgnoreCase(name.GetExtension().c_str(), kScriptExtension)) {
        name.SetExtension(kEncipheredScriptExtension);
        found = fs->ExistFile(name);
    }
    return ScriptReturnBool(L, found);
}

bool HasWildcard(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

// Anything on the disk at the path, its last part a pattern or a name (case ignored, as the game's own
// system ignores it); wildcards elsewhere match nothing. Nothing is read.
bool ExistsOnDisk(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (HasWildcard(folder))
        return false;
    if (!HasWildcard(last))
        return platform::PathExists(platform::ResolvePathCase(path));
    std::vector<std::string> names;
    if (!platform::ListFolderNames(platform::ResolvePathCase(folder), names))
        return false;
    for (const std::string& name : names) {
        if (pathname::MatchesFolderWildcard(name, last))
            return true;
    }
    return false;
}

// Testing for a file anywhere is this function's job: the path may lie outside the game's folders.
int luaFileExistsGlobal(lua_State* L) {
    const String path = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    if (path.empty() || path.size() >= kGlobalPathLimit)
        return ScriptReturnBool(L, false);
    return ScriptReturnBool(L, ExistsOnDisk(ScriptPathToOsPath(path)));
}

int luaFileDelete(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    const StorageAccessScope storage;
    if (FileSysBase* const fs = FileSysBase::Get())
        fs->DeleteFile(name);
    return 0;
}

int luaFileGetFileName(lua_State* L) {
    return ScriptReturnString(L, ScriptArgToText(L, 1).GetFileName());
}

int luaFileSetExtention(lua_State* L) {
    String name = ScriptArgToText(L, 1);
    const String extension = ScriptArgToText(L, 2);
    name.SetExtension(extension.c_str());
    return ScriptReturnString(L, name);
}

int luaFileStripExtention(lua_State* L) {
    String name = ScriptArgToText(L, 1);
    name.RemoveExtension();
    return ScriptReturnString(L, name);
}

int luaFileCopy(lua_State* L) {
    const String source = ScriptArgToText(L, 1);
    const String destination = ScriptArgToText(L, 2);
    lua_settop(L, 0);
    const StorageAccessScope storage;
    if (FileSysBase* const fs = FileSysBase::Get())
        fs->CopyFile(source, destination);
    return 0;
}

// Moves the engine's script folder; the process's own working folder never changes.
int luaFileSetCWD(lua_State* L) {
    const String path = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    if (!SetScriptFolder(path))
        ConsoleLine(eConsoleError, "") << "cannot change the script folder to " << path.c_str();
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Files, FileIsLastErrorCorruptSaveFile, &luaFileIsLastErrorCorruptSaveFile);
CV_SCRIPT_FUNCTION(Files, FileClearLastErrorCorruptSaveFile, &luaFileClearLastErrorCorruptSaveFile);
CV_SCRIPT_FUNCTION(Files, FileGetHomeDirectory, &luaFileGetHomeDirectory);
CV_SCRIPT_FUNCTION(Files, FileGetProjectDirectory, &luaFileGetProjectDirectory);
CV_SCRIPT_FUNCTION(Files, FileGetUserDirectory, &luaFileGetUserDirectory);
CV_SCRIPT_FUNCTION(Files, FileGetWorkingDirectory, &luaFileGetWorkingDirectory);
CV_SCRIPT_FUNCTION(Files, FileMakeWriteable, &luaFileMakeWriteable);
CV_SCRIPT_FUNCTION(Files, FileMakeReadOnly, &luaFileMakeReadOnly);
CV_SCRIPT_FUNCTION(Files, FileCompleteName, &luaFileCompleteName);
CV_SCRIPT_FUNCTION(Files, FileFindFirst, &luaFileFindFirst);
CV_SCRIPT_FUNCTION(Files, FileFindNext, &luaFileFindNext);
CV_SCRIPT_FUNCTION(Files, FileExists, &luaFileExists);
CV_SCRIPT_FUNCTION(Files, FileExistsGlobal, &luaFileExistsGlobal);
CV_SCRIPT_FUNCTION(Files, FileDelete, &luaFileDelete);
CV_SCRIPT_FUNCTION(Files, FileGetFileName, &luaFileGetFileName);
CV_SCRIPT_FUNCTION(Files, FileSetExtention, &luaFileSetExtention);
CV_SCRIPT_FUNCTION(Files, FileStripExtention, &luaFileStripExtention);
CV_SCRIPT_FUNCTION(Files, FileCopy, &luaFileCopy);
CV_SCRIPT_FUNCTION(Files, FileSetCWD, &luaFileSetCWD);
