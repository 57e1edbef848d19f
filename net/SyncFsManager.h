// SyncFs::Manager: the remote-sync service of the engine: the folders "SyncFs/Data|Temp|Meta" under the
// user's folder, the loaded file systems, the queue of sync requests (newest first, one running at a
// time on the default thread pool, finished on the main thread), the ETags of the run and the header
// lines of manifest requests.
#pragma once
#include "foundation/ContainersFwd.h"
#include "foundation/CriticalSection.h"
#include "foundation/List.h"
#include "foundation/Map.h"
#include "foundation/String.h"
#include "net/SyncFsFileSystem.h"
#include "net/SyncFsManifest.h"

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

class DirectoryWin32;

namespace SyncFs {

struct Request {
    String mName;
    String mDoneFunction;
    String mProgressFunction;
    bool mbMount = false;
};

struct RunningRequest {
    String mDoneFunction;
    String mProgressFunction;
    bool mbMount = false;
    FileSystem* mpFileSystem = nullptr;
    Manifest mDownloaded;
    SyncRun mRun;
    // Set by the worker as the job's last act; the main thread finishes the request after it.
    std::atomic<bool> mbDone{false};
    bool mbResult = false;
};

class Manager {
public:
    // The service's addresses: "https://" + the "HTTP Sync Host" setting + "/1/" + name + ".json".
    static constexpr const char* kManifestPathPrefix = "/1/";
    static constexpr const char* kManifestExtension = ".json";
    static constexpr const char* kUpdatedManifestExtension = ".updated.json";

    static Manager& Get();
    ~Manager();

    // Start-up: Reset, then SyncFs/Data, Temp and Meta under the user's folder (location 0), Data stored
    // as location 3. Nothing without a user's folder.
    void CreateFolders();
    // Start-up, after the preferences: every name of "SynchFs Manager - Load on Boot" that begins with
    // "Project Name" is loaded.
    void LoadOnBoot();
    // Loads every name of the list that begins with the project name.
    void LoadWithPrefix(const DCArray<String>& names, const String& projectName);
    // "SyncFsLoad": a ready file system's folder goes to the front of the search list and is mounted.
    void Load(const String& name);
    // "SyncFsAsync" (mount false) and "SyncFsRefreshAsync": clears the cancel flag (not for a refused
    // name, which is queued only to be answered false) and queues.
    void QueueRequest(const String& name, bool mount, const String& doneFunction,
                      const String& progressFunction);
    // "SyncFsCancel": the running transfer stops at its next progress report.
    void Cancel();
    // "SyncFsErase": a running job is cancelled and waited for; the local copy and both manifests go.
    void Erase(const String& name);
    bool IsAvailable(const String& name, bool localOnly);
    // The loaded file system, else a new one; null for a refused name or without the folders.
    FileSystem* GetOrCreate(const String& name);
    // The frame step: finishes a job that is done, starts the newest queued request.
    void Update();
    // Cancels and waits for a running job, drops the queued requests (without answers), then forgets
    // the ETags, the folders and every file system.
    void Reset();

    String GetETag(const String& name) const;
    void SetETag(const String& name, const String& value);
    // The manifest request's lines (built once, main thread): client, platform, game, build, user, raw
    // platform; no User-Agent, no Authorization.
    const List<String>& BuildRequestHeaders();
    // "https://<sync host>/1/<name, percent-encoded>.json"; empty without a sync host.
    String GetManifestPath(const String& name) const;

    DirectoryWin32* GetDataFolder() const { return mpDataFolder; }
    DirectoryWin32* GetMetaFolder() const { return mpMetaFolder; }
    DirectoryWin32* GetTempFolder() const { return mpTempFolder; }
    bool HasFolders() const { return mpDataFolder && mpMetaFolder && mpTempFolder; }
    bool IsRunning() const { return mbRunning; }
    int GetQueuedCount() const;
    bool HasFileSystem(const String& name) const {
        return mFileSystems.find(KeyOf(name)) != mFileSystems.end();
    }
    const std::atomic<int32_t>& GetCancelFlag() const { return mCancel; }

    // A file-system name from a script or the preferences: one name segment (no separator, no "." or
    // "..", no control character, not empty), not ending in ".updated" (any case): the manifest downloaded
    // for "x" waits in Meta as "x.updated.json", which would be the installed manifest of "x.updated".
    static bool IsValidName(std::string_view name);

private:
    // The maps' key of a name: names that differ only in case reach the same folders and manifests (the
    // engine's folder lookups ignore case), so they are one file system.
    static String KeyOf(const String& name);

    Manager() = default;
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    bool Start(const Request& request);
    void Finish();
    // Main thread: cancels a running job and blocks until its worker is done with the file system.
    void WaitForJob();
    void DestroyFileSystem(const String& name);
    // A request that cannot run still answers, so that a waiting script goes on.
    static void PostDone(const String& function, bool result);
    static void RunJob(void* manager);

    DirectoryWin32* mpDataFolder = nullptr;
    DirectoryWin32* mpMetaFolder = nullptr;
    DirectoryWin32* mpTempFolder = nullptr;
    Map<String, String> mETags;            // by KeyOf
    Map<String, FileSystem*> mFileSystems; // owned, by KeyOf
    List<String> mHeaderLines;
    bool mbRunning = false;
    std::vector<Request> mQueue;
    mutable CriticalSection mLock;
    RunningRequest mRunning;
    std::atomic<int32_t> mCancel{0};
};

} // namespace SyncFs
