// Mounting the global, save, pack and install folders at start-up.
#include "app/ResourceFolders.h"

#include "app/GameEngine.h"
#include "app/Localizations.h"
#include "app/platform/Platform.h"
#include "filesys/CVArchive.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/DirectoryZip.h"
#include "filesys/FileSysBase.h"
#include "foundation/Ptr.h"

namespace {
// Archives first, then zip files: the order in which a folder mounts them.
void InstallMountKinds() {
    static const FileSys_Directory::MountKind kinds[] = {CVArchive::GetMountKind(), DirectoryZip::kMountKind};
    FileSys_Directory::SetMountKinds(kinds, static_cast<int>(sizeof(kinds) / sizeof(kinds[0])));
}

// A mounted file (an archive or a zip file) rather than a folder on disk.
bool IsMountedFile(FileSys_Directory* directory) {
    return dynamic_cast<DirectoryWin32*>(directory) == nullptr;
}

bool HoldsMountedFiles(const FileSys_Directory& folder) {
    for (int i = 0; i < folder.GetChildCount(); ++i) {
        FileSys_Directory* const child = folder.GetChild(i);
        if (IsMountedFile(child) || HoldsMountedFiles(*child))
            return true;
    }
    return false;
}

// The platform's folder, kept by the engine; null when there is no platform, file system or engine.
FileSys_Directory* TakeFolder(Ptr<FileSys_Directory> (Platform::*open)()) {
    Platform* const platform = GetPlatform();
    GameEngine* const engine = GameEngine::Get();
    if (!platform || !engine || !FileSysBase::Get())
        return nullptr;
    FileSys_Directory* const folder = (platform->*open)().get();
    if (folder)
        engine->AddOwnedDirectory(folder);
    return folder;
}
} // namespace

void MountArchivesOnce(FileSys_Directory& folder) {
    if (HoldsMountedFiles(folder))
        return;
    InstallMountKinds();
    folder.MountArchives();
}

bool MountGlobalFolder() {
    FileSys_Directory* const folder = TakeFolder(&Platform::OpenGlobalDirectory);
    if (!folder)
        return true;
    FileSysBase* const fs = FileSysBase::Get();
    fs->AddDirectory(folder, true);
    fs->SetLocation(FileSysBase::eLocation_Global, folder);
    fs->SetCurrentDirectoryUnchecked(folder);
    return true;
}

bool MountSaveFolder() {
    FileSys_Directory* const folder = TakeFolder(&Platform::OpenSaveDirectory);
    if (!folder)
        return true;
    FileSysBase* const fs = FileSysBase::Get();
    // In front of the global folder: the user's files hide the game's.
    fs->AddDirectory(folder, true);
    fs->SetLocation(FileSysBase::eLocation_Save, folder);
    MountArchivesOnce(*folder);
    return true;
}

bool MountResourceFolders() {
    Platform* const platform = GetPlatform();
    FileSysBase* const fs = FileSysBase::Get();
    if (!platform || !fs || !GameEngine::Get())
        return false;
    FileSys_Directory* const pack = TakeFolder(&Platform::OpenPackDirectory);
    if (!pack) {
        platform->ShowFatalError(Platform::eFatalError_GameData);
        return false;
    }
    fs->SetLocation(FileSysBase::eLocation_Pack, pack);
    fs->AddDirectory(pack, true);
    fs->SetCurrentDirectoryFromLocation(FileSysBase::eLocation_Pack);

    if (platform->IsPackFolderInUse())
        if (FileSys_Directory* const globals = CVArchive::MountGlobalArchives(pack->GetPath()))
            GameEngine::Get()->AddOwnedDirectory(globals);

    // The localisation folders stay closed until "Open Localizations" names them.
    if (FileSys_Directory* const localized = FindLocalizationRoot()) {
        localized->SetDisabled(true, true, String());
        localized->SetDisabled(false, false, String());
        fs->AddDirectory(localized, true);
    }
    MountArchivesOnce(*pack);

    platform->LoadSettings();
    // The user archive is padded to the save-game size the platform settings give.
    CVArchive::SetUserArchiveSize(Platform::GetSaveGameSize());
    return true;
}

bool MountInstallFolder() {
    FileSys_Directory* const folder = TakeFolder(&Platform::OpenInstallDirectory);
    if (!folder)
        return false;
    FileSysBase* const fs = FileSysBase::Get();
    fs->SetLocation(FileSysBase::eLocation_Install, folder);
    fs->AddDirectory(folder, false);
    return true;
}

CVArchive* GetUserArchive() {
    FileSysBase* const fs = FileSysBase::Get();
    FileSys_Directory* const save = fs ? fs->GetLocation(FileSysBase::eLocation_Save) : nullptr;
    return save ? dynamic_cast<CVArchive*>(save->GetChild(0)) : nullptr;
}

void GameEngine::AddOwnedDirectory(FileSys_Directory* directory) {
    if (directory && mOwnedDirectories.Find(directory) < 0)
        mOwnedDirectories.PushBack(directory);
}
