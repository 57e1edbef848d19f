// The Linux platform's folders: the global and install folders, the user's save folder and the
// chosen pack folder. Folder names of the install ("Pack", "default") match without regard to case;
// nothing here changes the process's current folder.
#include "app/platform/Platform_Linux.h"

#include "app/GameEngine.h"
#include "app/platform/ExecutableName.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "platform/FileSystem.h"

namespace {
const char* const kChannel = "Platform";
// The install's folder of packs, and the pack chosen while no sub-project is.
const char* const kPackFolderName = "Pack";
const char* const kDefaultPackName = "default";
// The installer's name for the save folder, instead of the install folder's own.
const char* const kSaveGameFolderNameKey = "SaveGameFolderName";
// The file-system location the remote-sync service keeps its folder in.
constexpr int kRemoteSyncLocation = 3;

// The directory options (kind bits) each folder is opened with.
constexpr uint32_t kGlobalDirectoryOptions = 0;
constexpr uint32_t kInstallDirectoryOptions = 0;
constexpr uint32_t kSaveDirectoryOptions = 4;
constexpr uint32_t kPackDirectoryOptions = 2;

// A new directory on the folder; `scan` makes its sub-folders child directories (the pack folder's
// "Localized/" must be one).
Ptr<FileSys_Directory> OpenFolder(const String& folder, bool scan, uint32_t options) {
    DirectoryWin32* const directory = new DirectoryWin32;
    directory->Init(folder, scan, options);
    return Ptr<FileSys_Directory>(directory);
}

// The sub-folder of `parent` (ending in '/') called `name` without regard to case, as a folder path
// ending in '/'; false when there is none.
bool FindFolder(const String& parent, const char* name, String& folder) {
    const std::string resolved = platform::ResolvePathCase(parent.StdString() + name);
    if (!platform::IsFolder(resolved))
        return false;
    folder = String(resolved) + '/';
    return true;
}

// Counts the sub-folders of a directory on from `count`, in the order it lists them, until the n-th.
bool FindNthFolder(FileSys_Directory& directory, uint32_t n, uint32_t& count, String& entry) {
    const String pattern("*");
    for (String found = directory.FindFirstDirectory(pattern); !found.empty();
         found = directory.FindNextDirectory(pattern)) {
        if (++count == n) {
            directory.CloseFind();
            entry = found;
            return true;
        }
    }
    return false;
}
} // namespace

String GetSaveGameFolderName(const String& platformFolder) {
    // Without its trailing separator and, for a pack folder, without the "/Pack" itself.
    std::string_view folder = platformFolder.View();
    const std::string_view packSuffix = "/Pack/";
    if (folder.size() >= packSuffix.size() &&
        pathname::EqualsIgnoreCase(folder.substr(folder.size() - packSuffix.size()), packSuffix))
        folder.remove_suffix(packSuffix.size());
    else if (!folder.empty() && pathname::IsSeparator(folder.back()))
        folder.remove_suffix(1);
    return pathname::FileName(folder);
}

Ptr<FileSys_Directory> Platform_Linux::OpenGlobalDirectory() {
    return OpenFolder(pathname::WithTrailingSeparator(mConfig.mGlobalFolder.View()), false,
                      kGlobalDirectoryOptions);
}

Ptr<FileSys_Directory> Platform_Linux::OpenInstallDirectory() {
    return OpenFolder(mPlatformFolder, false, kInstallDirectoryOptions);
}

Ptr<FileSys_Directory> Platform_Linux::OpenSaveDirectory() {
    String folder;
    if (!MakeSaveFolder(folder))
        return nullptr;
    return OpenFolder(folder, false, kSaveDirectoryOptions);
}

Ptr<FileSys_Directory> Platform_Linux::OpenPackDirectory() {
    String folder;
    if (!ChoosePackFolder(folder))
        return nullptr;
    mbPackFolderInUse = true;
    return OpenFolder(folder, true, kPackDirectoryOptions);
}

bool Platform_Linux::MakeSaveFolder(String& folder) const {
    if (!mConfig.mSaveFolderOverride.empty()) {
        folder = pathname::WithTrailingSeparator(mConfig.mSaveFolderOverride.View());
    } else if (IsAutorunExecutable(mConfig.mExecutablePath)) {
        // Started from its medium: the saves stay beside the game.
        folder = mPlatformFolder;
        return true;
    } else {
        if (mConfig.mDocumentsFolder.empty()) {
            ConsoleLine(eConsoleError, kChannel) << "No documents folder: the game has no save folder";
            return false;
        }
        const String root =
            pathname::WithTrailingSeparator(mConfig.mDocumentsFolder.View()) + kSaveRootFolderName;
        String name = GetSaveGameFolderName(mPlatformFolder);
        String chosen;
        if (ReadInstallerSetting(kSaveGameFolderNameKey, chosen)) {
            // The installer's folder name is data: it may only name one folder inside the save root.
            if (pathname::IsSingleName(chosen.View()))
                name = chosen;
            else
                ConsoleLine(eConsoleError, kChannel)
                    << "Refused the save folder name \"" << chosen << "\": it must name one folder";
        }
        folder = pathname::WithTrailingSeparator(platform::ResolvePathCase((root + '/' + name).StdString()));
    }
    if (!platform::MakeFolderPath(folder.StdString())) {
        ConsoleLine(eConsoleError, kChannel)
            << "Cannot make the save folder " << folder << ": " << platform::LastErrorText();
        return false;
    }
    return true;
}

bool Platform_Linux::ChoosePackFolder(String& folder) {
    String pack;
    if (!FindFolder(mPlatformFolder, kPackFolderName, pack))
        return false;
    const uint32_t subProject = GameEngine::GetResetCode() & GameEngine::kResetSubProjectMask;
    bool chosenInPack = false;
    folder = pack;
    if (subProject == 0) {
        chosenInPack = FindFolder(pack, kDefaultPackName, folder);
        if (!chosenInPack)
            folder = pack;
    } else {
        // The sub-project's position counts the remote-sync folder's entries first, then the packs.
        uint32_t count = 0;
        String entry;
        FileSysBase* const fileSys = FileSysBase::Get();
        FileSys_Directory* const synced = fileSys ? fileSys->GetLocation(kRemoteSyncLocation) : nullptr;
        bool found = synced && FindNthFolder(*synced, subProject, count, entry);
        if (!found) {
            DirectoryWin32 packs(pack, false);
            found = FindNthFolder(packs, subProject, count, entry);
        }
        if (found) {
            folder = pack + pathname::LastName(entry.View()) + '/';
            chosenInPack = true;
        }
    }
    if (chosenInPack)
        mPlatformFolder = pack;
    return true;
}
