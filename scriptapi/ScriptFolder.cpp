/*
 * Keeps one process-wide folder string and turns the names scripts give into OS paths against it.
 * Names pass through ScriptPathToOsPath, which only joins text; SetScriptFolder and
 * ResolveInsideMountedFolders then resolve the result on disk, so a relative name means something
 * else after each successful folder change.
 */
#include "scriptapi/ScriptFolder.h"

#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/String.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace {

std::string& Folder() {
    // Filled on the first call from the process's folder at that moment; later calls share this
    // string.
    static std::string folder = platform::GetCurrentFolder();
    return folder;
}

bool IsAbsoluteOsPath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

// Whether the resolved path lies in the resolved folder of the directory.
bool IsInsideDirectory(const std::string& real, FileSys_Directory* dir) {
    if (!dir)
        return false;
    // Both sides are resolved before comparing, so a mount reached through a link still matches;
    // one that doesn't resolve contains nothing.
    const std::string folder = platform::RealPath(pathname::ToOsPath(dir->GetPath().c_str()));
    return !folder.empty() && platform::IsRealPathInside(real, folder);
}

} // namespace

std::string GetScriptFolder() {
    return Folder();
}

void ResetScriptFolder() {
    Folder() = platform::GetCurrentFolder();
}

std::string ScriptPathToOsPath(const String& name) {
    const std::string path = pathname::ToOsPath(name.c_str());
    if (IsAbsoluteOsPath(path))
        return path;
    const std::string& folder = Folder();
    if (path.empty())
        return folder;
    // "a.lua" gives "/game/a.lua" under "/game" and "/a.lua" under "/", without a doubled slash.
    return folder.empty() || folder.back() == '/' ? folder + path : folder + "/" + path;
}

bool SetScriptFolder(const String& name) {
    const std::string real = platform::RealPath(ScriptPathToOsPath(name));
    if (real.empty() || !platform::IsFolder(real))
        return false;
    // Storing the resolved path keeps links and ".." from piling up over successive relative
    // changes.
    Folder() = real;
    return true;
}

std::string ResolveInsideMountedFolders(const String& name) {
    FileSysBase* const fs = FileSysBase::Get();
    const std::string real = platform::RealPath(ScriptPathToOsPath(name));
    if (!fs || real.empty())
        return std::string();
    for (int i = 0; i < fs->GetDirectoryCount(); ++i) {
        if (IsInsideDirectory(real, fs->GetDirectory(i)))
            return real;
    }
    for (int i = 0; i < FileSysBase::kLocationCount; ++i) {
        if (IsInsideDirectory(real, fs->GetLocation(i)))
            return real;
    }
    return std::string();
}
