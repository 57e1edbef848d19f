// Sub-projects (the packs a game can switch between at its next engine cycle) and the project name.
#include "app/GameEngine.h"

#include "app/EngineKeys.h"
#include "app/platform/Platform.h"
#include "app/seams/SubsystemSeams.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "object/PropertySet.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// The highest position the reset code's four sub-project bits can hold.
constexpr uint32_t kMaxSubProjectPosition = GameEngine::kResetSubProjectMask;

struct SubProjectMatch {
    uint32_t mPosition = 0; // 1 for the first entry; 0: no entry matched
    bool mbInRemoteSyncFolder = false;
    String mEntry;
};

// Looks through the remote-sync folder's entries, or without one the install folder's, for the
// entry of that name. The name comes from a script: it only ever matches an entry directly inside the
// searched folder, since an entry's path is compared whole.
SubProjectMatch FindSubProject(const String& name) {
    SubProjectMatch match;
    FileSysBase* const fs = FileSysBase::Get();
    if (!fs || name.empty())
        return match;
    FileSys_Directory* folder = fs->GetLocation(FileSysBase::eLocation_RemoteSync);
    std::unique_ptr<DirectoryWin32> install;
    match.mbInRemoteSyncFolder = folder != nullptr;
    if (!folder) {
        const String installPath = fs->GetLocationPath(FileSysBase::eLocation_Install);
        if (installPath.empty())
            return match;
        install = std::make_unique<DirectoryWin32>(installPath, false);
        folder = install.get();
    }
    const String wanted = pathname::WithTrailingSeparator(folder->GetPath().View()) + name;
    const String pattern("*");
    uint32_t position = 0;
    for (String entry = folder->FindFirstDirectory(pattern); !entry.empty();
         entry = folder->FindNextDirectory(pattern)) {
        ++position;
        std::string_view path = entry.View();
        while (!path.empty() && pathname::IsSeparator(path.back()))
            path.remove_suffix(1);
        if (pathname::SamePath(path, wanted.View())) {
            folder->CloseFind();
            match.mPosition = position;
            match.mEntry = entry;
            return match;
        }
    }
    return match;
}
} // namespace

void GameEngine::SetSubProject(const String& name) {
    const SubProjectMatch match = FindSubProject(name);
    if (match.mPosition == 0)
        return;
    // Cut to four bits, a later entry would choose an earlier, different pack.
    if (match.mPosition > kMaxSubProjectPosition) {
        ConsoleLine(eConsoleError, "Engine")
            << "The sub-project \"" << name << "\" is entry " << match.mPosition << "; only the first "
            << kMaxSubProjectPosition << " can be chosen";
        return;
    }
    SetResetCode((GetResetCode() & ~kResetSubProjectMask) | match.mPosition);
}

bool GameEngine::GetSubProjectExists(const String& name) {
    const SubProjectMatch match = FindSubProject(name);
    if (match.mPosition == 0)
        return false;
    return !match.mbInRemoteSyncFolder ||
           gNetSeams.SyncFsHasFileSystem(pathname::LastName(match.mEntry.View()));
}

const char* GameEngine::GetProjectName() {
    static char sProjectName[kProjectNameBytes];
    sProjectName[0] = '\0';
    PropertySet* const prefs = GetPreferences();
    String name;
    if (GetPlatform() && prefs)
        prefs->GetKeyValue(kPropKeyProjectName, name);
    const size_t length = std::min(name.size(), size_t(kProjectNameBytes - 1));
    std::memcpy(sProjectName, name.data(), length);
    sProjectName[length] = '\0';
    return sProjectName;
}
