// SyncFs::FileSystem: one remote file system mirrored into the folder Data/<name>/: its local files by
// MD5, its installed manifest, the reconciling at construction, the sync run on a worker, the commit
// that installs a run's files, mounting and erasing.
#pragma once
#include "foundation/List.h"
#include "foundation/Map.h"
#include "foundation/String.h"
#include "net/SyncFsManifest.h"

#include <atomic>
#include <cstdint>

class DirectoryWin32;
class FileSys_Directory;

namespace SyncFs {

class Manager;

// What a sync run needs that only the main thread can gather: the addresses, the header lines and the
// name of the progress function.
struct SyncRun {
    String mManifestUrl;
    List<String> mManifestHeaders; // without user agent and authorization
    List<String> mContentHeaders;  // the engine's full lines
    String mProgressFunction;
    const std::atomic<int32_t>* mpCancel = nullptr; // 1 stops the transfer at its next report
};

class FileSystem {
public:
    enum State : int32_t { eState_New = 0, eState_Ready = 1, eState_NotReady = 2 };

    // Main thread, under the file system's main lock: hashes the local files, loads the installed
    // manifest and reconciles the two.
    FileSystem(const String& name, Manager* manager);
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    bool IsReady() const { return mState == eState_Ready; }
    int32_t GetState() const { return mState; }
    const String& GetName() const { return mName; }
    DirectoryWin32* GetDataFolder() const { return mpDataFolder; }
    const Manifest& GetLocalManifest() const { return mLocalManifest; }
    // File name in the data folder to the lower-case MD5 of its content.
    const Map<String, String>& GetLocalFiles() const { return mLocalFiles; }

    // Worker thread: the manifest (If-None-Match with the installed one's ETag) into
    // Meta/<name>.updated.json, then the content the effective manifest lacks into Temp/<md5>. True
    // when the manifest came and there was work and every file arrived with its MD5.
    bool Sync(Manifest& downloaded, const SyncRun& run);
    // Main thread: installs the run's effective manifest; false for a run that installed nothing new
    // into an empty file system.
    bool Commit(Manifest& downloaded);
    // Main thread: the folder enabled, its archives mounted, cached resources of its names dropped when
    // nobody holds them, and the resources slot made current.
    void Mount();
    // Main thread: every local file deleted; the file system is not ready any more.
    void EraseFiles();

private:
    void HashLocalFiles();
    void Reconcile();
    bool Apply(const Manifest& manifest);
    bool DownloadFiles(const Manifest& effective, const SyncRun& run);
    void SetState(int32_t state);
    // The folder's archives go, its sub-folders stay.
    void UnmountArchives();
    // Makes the folders that a name's folder part needs; false (nothing made) for a name whose way leads
    // out of the data folder through a link.
    bool MakeEntryFolder(const String& name);

    int32_t mState = eState_New;
    String mName;
    Manager* mpManager;
    Manifest mLocalManifest;
    DirectoryWin32* mpDataFolder = nullptr; // a child of the manager's Data folder
    Map<String, String> mLocalFiles;
};

// The quick check: the sizes of the files in Data/<name>/ against the installed manifest, no hashing.
// False without a valid installed manifest.
bool IsAvailableLocally(const String& name, Manager& manager);

// Deletes the file when it is there, then drops the cached resource of that name when nobody holds it.
void DeleteFile(FileSys_Directory& folder, const String& name);

// Every file below the folder (sub-folders included, at most kMaxEntryFolders levels; links, files or
// folders, left out), as names relative to it with '/' between segments, in name order.
void ListFilesBelow(DirectoryWin32& folder, List<String>& names);

} // namespace SyncFs
