// A remote file system's local side: hashing and reconciling the data folder with the installed
// manifest, applying a run's manifest, mounting, erasing, and the quick size check. Every file operation
// runs under the file system's main lock.
#include "net/SyncFsFileSystem.h"

#include "filesys/DirectoryWin32.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/FileWin32.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "foundation/Md5.h"
#include "net/SyncFsManager.h"
#include "platform/FileSystem.h"

#include <vector>

namespace SyncFs {

namespace {

constexpr int32_t kHashPiece = 1024;
constexpr int kWritable = 1;

String MetaName(const String& name, const char* extension) {
    return name + extension;
}

// The lower-case MD5 of the whole file, a name below the folder ("maps/a.txt") included; false when it
// cannot be opened. The file is opened where the name puts it: the folder's own open takes the leaf
// only, which would hash a same-named file at the top in its place.
bool HashFile(DirectoryWin32& folder, const String& name, String& md5) {
    std::string osPath;
    if (!folder.MakeOsPath(name, osPath))
        return false;
    FileWin32 file;
    if (!file.OpenOsPath(folder.GetPath() + name, osPath, eFileRead, folder.GetKind()))
        return false;
    Md5Context context;
    Md5Init(&context);
    char piece[kHashPiece];
    for (;;) {
        const int32_t got = file.Read(piece, kHashPiece);
        if (got > 0)
            Md5Update(&context, piece, size_t(got));
        if (got < kHashPiece)
            break;
    }
    file.Close();
    uint8_t digest[kMd5DigestBytes];
    Md5Final(digest, &context);
    md5 = BytesToHexString(digest, sizeof(digest));
    return true;
}

void ListBelow(const std::string& osFolder, const String& prefix, int depth, List<String>& names) {
    std::vector<platform::FolderEntry> entries;
    if (depth > kMaxEntryFolders || !platform::ListFolder(osFolder, entries))
        return;
    for (const platform::FolderEntry& entry : entries) {
        // A sync makes only files and folders: a link was put here by someone else and may lead anywhere
        // in the user's folder (the saves among it), where hashing, reconciling or erasing would delete.
        if (entry.mbLink)
            continue;
        const String relative = prefix + String(entry.mName);
        if (entry.mbFolder)
            ListBelow(osFolder + "/" + entry.mName, relative + "/", depth + 1, names);
        else
            names.push_back(relative);
    }
}

// The folder's own path on the disk: the one of a name in it, without the name.
bool OsPathOf(DirectoryWin32& folder, std::string& osPath) {
    std::string probe;
    if (!folder.MakeOsPath(String("probe"), probe) || probe.rfind('/') == std::string::npos)
        return false;
    osPath = probe.substr(0, probe.rfind('/'));
    return true;
}

// Whether the name's place on the disk lies in the folder: no link on its way leads out of it.
bool StaysInFolder(DirectoryWin32& folder, const String& name) {
    std::string folderPath;
    std::string osPath;
    return OsPathOf(folder, folderPath) && folder.MakeOsPath(name, osPath) &&
           platform::StaysInsideFolder(folderPath, osPath);
}

} // namespace

void ListFilesBelow(DirectoryWin32& folder, List<String>& names) {
    std::string osFolder;
    if (!OsPathOf(folder, osFolder))
        return;
    List<String> found;
    ListBelow(osFolder, String(), 0, found);
    found.sort([](const String& a, const String& b) { return a.View() < b.View(); });
    names.splice(names.end(), found);
}

void DeleteFile(FileSys_Directory& folder, const String& name) {
    const FileSysBase::MainLockScope lock(FileSysBase::Get());
    if (folder.ExistFile(name))
        folder.DeleteFile(name);
    FileSys_Directory::NotifyUnmountedFile(pathname::FileName(name.View()));
}

// ---- construction ------------------------------------------------------------------------------

FileSystem::FileSystem(const String& name, Manager* manager) : mName(name), mpManager(manager) {
    FileSysBase* const fs = FileSysBase::Get();
    const FileSysBase::MainLockScope lock(fs);
    if (FileSys_Directory* const data = manager->GetDataFolder()->CreateSubdirectory(name))
        mpDataFolder = dynamic_cast<DirectoryWin32*>(data);
    if (mpDataFolder)
        HashLocalFiles();
    DirectoryWin32& meta = *manager->GetMetaFolder();
    const String manifestName = MetaName(name, Manager::kManifestExtension);
    if (meta.ExistFile(manifestName)) {
        if (mLocalManifest.LoadFile(meta, manifestName)) {
            mLocalManifest.SetETag(manager->GetETag(name));
        } else {
            // An unreadable installed manifest would stay unreadable: it goes, and counts as absent.
            ConsoleLine(eConsoleError, "SyncFs")
                << "The manifest of \"" << name << "\" is damaged; it is discarded";
            meta.DeleteFile(manifestName);
        }
    }
    Reconcile();
    if (fs)
        fs->SetCurrentDirectoryUnchecked(nullptr);
}

void FileSystem::HashLocalFiles() {
    List<String> names;
    ListFilesBelow(*mpDataFolder, names);
    for (const String& file : names) {
        String md5;
        if (HashFile(*mpDataFolder, file, md5))
            mLocalFiles[file] = md5;
        else
            mpDataFolder->DeleteFile(file);
    }
}

void FileSystem::SetState(int32_t state) {
    const bool changedToNotReady = state == eState_NotReady && mState != eState_NotReady;
    mState = state;
    if (changedToNotReady && mpDataFolder)
        mpDataFolder->SetDisabled(true, true, String());
}

bool FileSystem::MakeEntryFolder(const String& name) {
    // A name under a link that leads out of the data folder is never written: the install fails.
    if (!StaysInFolder(*mpDataFolder, name))
        return false;
    const size_t slash = name.View().find_last_of("/\\");
    if (slash == std::string_view::npos)
        return true;
    std::string osPath;
    return mpDataFolder->MakeOsPath(String(name.View().substr(0, slash)), osPath) &&
           platform::MakeFolderPath(osPath);
}

void FileSystem::Reconcile() {
    if (!mpDataFolder) {
        SetState(eState_NotReady);
        return;
    }
    DirectoryWin32& temp = *mpManager->GetTempFolder();
    int matched = 0;
    std::vector<const FileInfo*> parked;
    // The map is kept true to the disk: a later apply moves files by these names.
    Map<String, String> files;
    for (const auto& [file, md5] : mLocalFiles) {
        const FileInfo* const newest = mLocalManifest.FindByHash(md5);
        if (!newest) {
            mpDataFolder->DeleteFile(file);
            continue;
        }
        bool named = false;
        for (const FileInfo* entry = newest; entry && !named; entry = entry->mpNextSameHash)
            named = entry->mName == file;
        if (named) {
            ++matched;
            files[file] = md5;
        } else if (mpDataFolder->MoveFile(file, md5, &temp)) {
            parked.push_back(newest);
        } else {
            files[file] = md5;
        }
    }
    for (const FileInfo* entry : parked) {
        if (MakeEntryFolder(entry->mName) && !mpDataFolder->ExistFile(entry->mName) &&
            temp.MoveFile(entry->mMd5, entry->mName, mpDataFolder)) {
            ++matched;
            files[entry->mName] = entry->mMd5;
        }
    }
    mLocalFiles.swap(files);
    const bool ready = mLocalManifest.IsValid() && matched == mLocalManifest.GetEntryCount();
    SetState(ready ? eState_Ready : eState_NotReady);
}

// ---- commit ------------------------------------------------------------------------------------

void FileSystem::UnmountArchives() {
    // Dropping the children drops the sub-folders too: they come back from the disk.
    mpDataFolder->UnmountChildren();
    mpDataFolder->ScanSubdirectories();
}

bool FileSystem::Apply(const Manifest& manifest) {
    if (!mpDataFolder)
        return false;
    DirectoryWin32& temp = *mpManager->GetTempFolder();
    mpDataFolder->SetDisabled(false, true, String());
    UnmountArchives();
    bool ok = true;
    for (const auto& [file, md5] : mLocalFiles) {
        if (!ok)
            break;
        mpDataFolder->SetPermissions(file, kWritable);
        if (manifest.FindByHash(md5) && mpDataFolder->ExistFile(file)) {
            // Temp holds this hash only from an earlier run (perhaps another file system's broken-off
            // download of it) or from a twin just parked: the installed file is known whole, so it is the
            // one kept.
            if (temp.ExistFile(md5))
                temp.DeleteFile(md5);
            ok = mpDataFolder->MoveFile(file, md5, &temp);
        } else {
            DeleteFile(*mpDataFolder, file);
        }
    }
    if (ok)
        mLocalFiles.clear();
    for (const auto& [md5, newest] : manifest.GetByHash()) {
        for (const FileInfo* entry = newest; entry && ok; entry = entry->mpNextSameHash) {
            ok = MakeEntryFolder(entry->mName);
            if (ok && mpDataFolder->ExistFile(entry->mName))
                mpDataFolder->DeleteFile(entry->mName);
            // Older entries of the hash follow: they need the file still, so this one gets a copy.
            if (ok)
                ok = entry->mpNextSameHash ? temp.CopyFile(md5, entry->mName, mpDataFolder)
                                           : temp.MoveFile(md5, entry->mName, mpDataFolder);
            if (ok)
                mLocalFiles[entry->mName] = md5;
        }
        if (!ok)
            break;
    }
    if (&manifest != &mLocalManifest)
        mLocalManifest = manifest;
    // The sub-folders the entries made are taken in; the ones already there are not taken twice.
    if (ok)
        UnmountArchives();
    SetState(ok ? eState_Ready : eState_NotReady);
    return ok;
}

bool FileSystem::Commit(Manifest& downloaded) {
    const FileSysBase::MainLockScope lock(FileSysBase::Get());
    Manifest* const effective = downloaded.mpEffective ? downloaded.mpEffective : &mLocalManifest;
    const bool emptyRun =
        !mLocalManifest.IsValid() && effective->GetTotalSize() == 0 && effective->GetEntryCount() == 0;
    const String etag = effective->GetETag();
    const bool ok = Apply(*effective);
    // The manifest in memory is now the one that failed to install; with its ETag the next sync would
    // be answered "not modified" and never install it again in this run.
    if (!ok)
        mLocalManifest.SetETag(String());
    if (effective == &downloaded) {
        DirectoryWin32& meta = *mpManager->GetMetaFolder();
        const String installed = MetaName(mName, Manager::kManifestExtension);
        const String updated = MetaName(mName, Manager::kUpdatedManifestExtension);
        if (ok) {
            // One rename puts the new manifest in the installed one's place: deleting the installed one
            // first would, when the move then failed, leave none, and the next start would fetch every
            // file again.
            std::string from, to;
            if (meta.MakeOsPath(updated, from) && meta.MakeOsPath(installed, to) &&
                platform::ReplaceFile(from, to))
                mpManager->SetETag(mName, etag);
            else
                ConsoleLine(eConsoleError, "SyncFs")
                    << "Cannot install the manifest \"" << ConsoleFileName(updated.View())
                    << "\": " << platform::LastErrorText();
        } else if (meta.ExistFile(updated)) {
            meta.DeleteFile(updated);
        }
    }
    return emptyRun ? false : ok;
}

void FileSystem::Mount() {
    FileSysBase* const fs = FileSysBase::Get();
    const FileSysBase::MainLockScope lock(fs);
    if (!mpDataFolder)
        return;
    mpDataFolder->SetDisabled(false, true, String());
    mpDataFolder->MountArchives();
    List<String> names;
    ListFilesBelow(*mpDataFolder, names);
    for (const String& file : names)
        FileSys_Directory::NotifyUnmountedFile(pathname::FileName(file.View()));
    for (int i = 0; i < mLocalManifest.GetEntryCount(); ++i)
        FileSys_Directory::NotifyUnmountedFile(pathname::FileName(mLocalManifest.GetEntry(i).mName.View()));
    if (fs)
        fs->SetCurrentDirectoryFromLocation(FileSysBase::eLocation_Pack);
}

void FileSystem::EraseFiles() {
    const FileSysBase::MainLockScope lock(FileSysBase::Get());
    if (mpDataFolder) {
        mpDataFolder->SetDisabled(false, true, String());
        UnmountArchives();
        for (const auto& [file, md5] : mLocalFiles) {
            mpDataFolder->SetPermissions(file, kWritable);
            DeleteFile(*mpDataFolder, file);
        }
    }
    mLocalFiles.clear();
    SetState(eState_NotReady);
}

// ---- the quick check ---------------------------------------------------------------------------

bool IsAvailableLocally(const String& name, Manager& manager) {
    if (!manager.HasFolders() || !Manager::IsValidName(name.View()))
        return false;
    FileSysBase* const fs = FileSysBase::Get();
    const FileSysBase::MainLockScope lock(fs);
    DirectoryWin32* const data =
        dynamic_cast<DirectoryWin32*>(manager.GetDataFolder()->CreateSubdirectory(name));
    if (fs)
        fs->SetCurrentDirectoryUnchecked(nullptr);
    if (!data)
        return false;
    DirectoryWin32& meta = *manager.GetMetaFolder();
    const String manifestName = MetaName(name, Manager::kManifestExtension);
    Manifest manifest;
    if (!meta.ExistFile(manifestName))
        return false;
    if (!manifest.LoadFile(meta, manifestName)) {
        meta.DeleteFile(manifestName);
        return false;
    }
    List<String> names;
    ListFilesBelow(*data, names);
    Map<String, int64_t> sizes;
    int64_t sum = 0;
    for (const String& file : names) {
        std::string osPath;
        int64_t size = -1;
        if (!data->MakeOsPath(file, osPath) || !platform::PathExists(osPath, &size) || size < 0)
            continue;
        sizes[file] = size;
        sum += size;
    }
    if (sum != manifest.GetTotalSize())
        return false;
    for (int i = 0; i < manifest.GetEntryCount(); ++i) {
        const FileInfo& entry = manifest.GetEntry(i);
        const auto found = sizes.find(entry.mName);
        if (found == sizes.end() || found->second != entry.mContentLength)
            return false;
    }
    return true;
}

} // namespace SyncFs
