// The remote-sync manager: its folders, the file systems by name, the request queue and the one running
// job, loading, erasing and the ETags of the run.
#include "net/SyncFsManager.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/platform/Platform.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "foundation/Thread.h"
#include "foundation/ThreadPool.h"
#include "net/HttpHeaderLines.h"
#include "net/HttpUrlEncoding.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"
#include "script/LuaCallback.h"

#include <algorithm>

namespace SyncFs {

namespace {

const char* const kRootFolderName = "SyncFs";
const char* const kDataFolderName = "Data";
const char* const kTempFolderName = "Temp";
const char* const kMetaFolderName = "Meta";
const char* const kHttpsScheme = "https://";
constexpr uint32_t kJobPollMilliseconds = 1;
// The ending no file-system name may have: its installed manifest would be another name's download.
constexpr std::string_view kUpdatedNameEnding = ".updated";

// The manifest request's lines, in their order, taken from the engine's full list; the user line is
// always this one, the online-service client's user id or not: a manifest is the same for every player.
const char* const kManifestHeaderNames[] = {
    "X-CVG-client:", "X-CVG-platform:", "X-CVG-game:", "X-CVG-build:", "X-CVG-user:", "X-CVG-raw-platform:"};
const char* const kManifestUserHeaderName = "X-CVG-user:";
const char* const kManifestUserLine = "X-CVG-user: 0";

// A host name, an address or a bracketed IPv6 address, with an optional port: nothing that could
// change what the address names (no path, query, user information or blank).
bool IsValidHost(std::string_view host) {
    return !host.empty() && std::none_of(host.begin(), host.end(), [](char c) {
        return IsControl(c) || c == ' ' || c == '/' || c == '\\' || c == '?' || c == '#' || c == '@';
    });
}

DirectoryWin32* OpenFolder(FileSys_Directory* parent, const char* name) {
    return parent ? dynamic_cast<DirectoryWin32*>(parent->CreateSubdirectory(String(name))) : nullptr;
}

} // namespace

Manager& Manager::Get() {
    static Manager sManager;
    return sManager;
}

Manager::~Manager() {
    Reset();
}

bool Manager::IsValidName(std::string_view name) {
    const bool endsUpdated = name.size() >= kUpdatedNameEnding.size() &&
                             std::equal(kUpdatedNameEnding.begin(), kUpdatedNameEnding.end(),
                                        name.end() - kUpdatedNameEnding.size(),
                                        [](char a, char b) { return a == AsciiToLower(b); });
    return !name.empty() && name != "." && name != ".." && !endsUpdated &&
           std::none_of(name.begin(), name.end(),
                        [](char c) { return IsControl(c) || c == '/' || c == '\\'; });
}

void Manager::CreateFolders() {
    Reset();
    FileSysBase* const fs = FileSysBase::Get();
    if (!fs)
        return;
    const FileSysBase::MainLockScope lock(fs);
    FileSys_Directory* const user = fs->GetLocation(FileSysBase::eLocation_Save);
    if (!user)
        return;
    DirectoryWin32* const root = OpenFolder(user, kRootFolderName);
    // Open while its folders are made: a new child takes its parent's disabled flag.
    if (root)
        root->SetDisabled(false, false, String());
    mpDataFolder = OpenFolder(root, kDataFolderName);
    mpTempFolder = OpenFolder(root, kTempFolderName);
    mpMetaFolder = OpenFolder(root, kMetaFolderName);
    if (!HasFolders()) {
        ConsoleLine(eConsoleError, "SyncFs") << "Cannot make the remote-sync folders in " << user->GetPath();
        mpDataFolder = mpTempFolder = mpMetaFolder = nullptr;
        return;
    }
    // The user's folder is in the search list and its lookups go down into its sub-folders: they stop
    // here, so that a synced copy is seen only once it is loaded, and the manifests and Temp's unchecked
    // downloads never. The manager reaches its folders directly.
    root->SetDisabled(true, false, String());
    fs->SetLocation(FileSysBase::eLocation_RemoteSync, mpDataFolder);
}

void Manager::LoadOnBoot() {
    PropertySet* const prefs = GameEngine::GetPreferences();
    if (!prefs)
        return;
    DCArray<String> names;
    String project;
    prefs->GetKeyValue(kPropKeySynchFsManagerLoadOnBoot, names);
    prefs->GetKeyValue(kPropKeyProjectName, project);
    LoadWithPrefix(names, project);
}

void Manager::LoadWithPrefix(const DCArray<String>& names, const String& projectName) {
    for (int i = 0; i < names.GetSize(); ++i)
        if (names[i].StartsWith(projectName.View()))
            Load(names[i]);
}

void Manager::Load(const String& name) {
    FileSysBase* const fs = FileSysBase::Get();
    const FileSysBase::MainLockScope lock(fs);
    FileSystem* const system = GetOrCreate(name);
    if (!system || !system->IsReady() || !fs)
        return;
    fs->AddDirectory(system->GetDataFolder(), true);
    system->Mount();
}

void Manager::QueueRequest(const String& name, bool mount, const String& doneFunction,
                           const String& progressFunction) {
    // A refused name is queued only to be answered false: it is no new request, so a cancel stands.
    if (IsValidName(name.View()))
        mCancel.store(0);
    const CriticalSectionLock lock(&mLock);
    mQueue.push_back(Request{name, doneFunction, progressFunction, mount});
}

void Manager::Cancel() {
    mCancel.store(1);
}

int Manager::GetQueuedCount() const {
    const CriticalSectionLock lock(&mLock);
    return int(mQueue.size());
}

String Manager::KeyOf(const String& name) {
    return pathname::ToLower(name.View());
}

FileSystem* Manager::GetOrCreate(const String& name) {
    if (!IsValidName(name.View()) || !HasFolders())
        return nullptr;
    const auto found = mFileSystems.find(KeyOf(name));
    if (found != mFileSystems.end())
        return found->second;
    FileSystem* const system = new FileSystem(name, this);
    if (!system->GetDataFolder()) {
        delete system;
        return nullptr;
    }
    mFileSystems[KeyOf(name)] = system;
    return system;
}

bool Manager::IsAvailable(const String& name, bool localOnly) {
    if (localOnly)
        return IsAvailableLocally(name, *this);
    const FileSysBase::MainLockScope lock(FileSysBase::Get());
    const FileSystem* const system = GetOrCreate(name);
    return system && system->IsReady();
}

// ---- requests ----------------------------------------------------------------------------------

void Manager::PostDone(const String& function, bool result) {
    if (function.empty())
        return;
    LuaCallback* const callback = new LuaCallback(function);
    if (callback->AddArgument(&result, GetMetaClassDescription<bool>()))
        LuaCallback::Post(callback);
    else
        delete callback;
}

bool Manager::Start(const Request& request) {
    mRunning.mbDone.store(false);
    mRunning.mbResult = false;
    mRunning.mDownloaded.Clear();
    mRunning.mDownloaded.mpEffective = nullptr;
    mRunning.mpFileSystem = GetOrCreate(request.mName);
    mRunning.mDoneFunction = request.mDoneFunction;
    mRunning.mProgressFunction = request.mProgressFunction;
    SyncRun& run = mRunning.mRun;
    run.mManifestUrl = GetManifestPath(request.mName);
    run.mManifestHeaders = BuildRequestHeaders();
    run.mContentHeaders.clear();
    HttpBuildEngineHeaderLines(run.mContentHeaders);
    run.mProgressFunction = request.mProgressFunction;
    run.mpCancel = &mCancel;
    ThreadPool* const pool = ThreadPool::GetDefault();
    // Without a service address nothing is asked of the network.
    if (!mRunning.mpFileSystem || run.mManifestUrl.empty() || !pool || !pool->QueueWorkItem(&RunJob, this)) {
        mRunning.mpFileSystem = nullptr;
        return false;
    }
    mRunning.mbMount = request.mbMount;
    return true;
}

void Manager::RunJob(void* manager) {
    Manager& self = *static_cast<Manager*>(manager);
    RunningRequest& running = self.mRunning;
    const bool result = running.mpFileSystem->Sync(running.mDownloaded, running.mRun);
    {
        FileSysBase* const fs = FileSysBase::Get();
        const FileSysBase::MainLockScope lock(fs);
        if (fs)
            fs->SetCurrentDirectoryUnchecked(nullptr);
        running.mbResult = result;
    }
    // The last touch of the request: after it the main thread may finish it and destroy the file system.
    running.mbDone.store(true);
}

void Manager::Finish() {
    FileSystem* const system = mRunning.mpFileSystem;
    bool result = mRunning.mbResult;
    if (system) {
        if (result)
            result = system->Commit(mRunning.mDownloaded);
        if (mRunning.mbMount && system->IsReady()) {
            // In the search list first, as Load does: mounting opens archives by their names.
            if (FileSysBase* const fs = FileSysBase::Get())
                fs->AddDirectory(system->GetDataFolder(), true);
            system->Mount();
        }
        result = result && system->IsReady();
    }
    mRunning.mpFileSystem = nullptr;
    mRunning.mDownloaded.Clear();
    PostDone(mRunning.mDoneFunction, result);
    mRunning.mDoneFunction.clear();
}

void Manager::Update() {
    const CriticalSectionLock lock(&mLock);
    if (mbRunning && mRunning.mbDone.load()) {
        Finish();
        mbRunning = false;
    }
    while (!mbRunning && !mQueue.empty()) {
        const Request request = mQueue.back();
        mQueue.pop_back();
        if (Start(request))
            mbRunning = true;
        else
            PostDone(request.mDoneFunction, false);
    }
}

void Manager::WaitForJob() {
    if (!mbRunning)
        return;
    mCancel.store(1);
    // A pool that is gone runs no job any more: nothing is left to wait for.
    while (!mRunning.mbDone.load() && ThreadPool::GetDefault())
        SleepMilliseconds(kJobPollMilliseconds);
}

// ---- erasing and resetting ---------------------------------------------------------------------

void Manager::DestroyFileSystem(const String& name) {
    const auto found = mFileSystems.find(KeyOf(name));
    if (found == mFileSystems.end())
        return;
    delete found->second;
    mFileSystems.erase(found);
}

void Manager::Erase(const String& name) {
    if (!IsValidName(name.View()) || !HasFolders())
        return;
    {
        const CriticalSectionLock lock(&mLock);
        const auto found = mFileSystems.find(KeyOf(name));
        if (mbRunning && found != mFileSystems.end() && mRunning.mpFileSystem == found->second) {
            // The cancel stops this file system's sync only: requests queued behind it still run.
            const int32_t cancel = mCancel.load();
            WaitForJob();
            mCancel.store(cancel);
            // Its file system goes: the request ends here, as a failure.
            mRunning.mpFileSystem = nullptr;
            mRunning.mDownloaded.Clear();
            PostDone(mRunning.mDoneFunction, false);
            mRunning.mDoneFunction.clear();
            mbRunning = false;
        }
    }
    FileSysBase* const fs = FileSysBase::Get();
    const FileSysBase::MainLockScope lock(fs);
    const auto found = mFileSystems.find(KeyOf(name));
    if (found == mFileSystems.end()) {
        if (FileSys_Directory* const data =
                mpDataFolder->GetDirectoryByName(mpDataFolder->GetPath() + name + "/"))
            if (data != mpDataFolder)
                data->ClearFolder();
    } else {
        if (fs)
            fs->RemoveDirectory(found->second->GetDataFolder());
        found->second->EraseFiles();
        DestroyFileSystem(name);
    }
    for (const char* extension : {kManifestExtension, kUpdatedManifestExtension})
        if (mpMetaFolder->ExistFile(name + extension))
            mpMetaFolder->DeleteFile(name + extension);
}

void Manager::Reset() {
    {
        const CriticalSectionLock lock(&mLock);
        WaitForJob();
        // The script host is gone or going: the request ends without an answer, and the queued ones,
        // asked for by that host against these folders, never start.
        mRunning.mpFileSystem = nullptr;
        mRunning.mDownloaded.Clear();
        mRunning.mDoneFunction.clear();
        mbRunning = false;
        mQueue.clear();
    }
    mCancel.store(1);
    mETags.clear();
    mpDataFolder = mpTempFolder = mpMetaFolder = nullptr;
    for (auto& entry : mFileSystems)
        delete entry.second;
    mFileSystems.clear();
}

// ---- the service -------------------------------------------------------------------------------

String Manager::GetETag(const String& name) const {
    const auto found = mETags.find(KeyOf(name));
    return found == mETags.end() ? String() : found->second;
}

void Manager::SetETag(const String& name, const String& value) {
    mETags[KeyOf(name)] = value;
}

const List<String>& Manager::BuildRequestHeaders() {
    if (!mHeaderLines.empty())
        return mHeaderLines;
    List<String> all;
    HttpBuildEngineHeaderLines(all);
    for (const char* header : kManifestHeaderNames) {
        if (std::string_view(header) == kManifestUserHeaderName) {
            mHeaderLines.push_back(String(kManifestUserLine));
            continue;
        }
        for (const String& line : all)
            if (line.StartsWith(header)) {
                mHeaderLines.push_back(line);
                break;
            }
    }
    return mHeaderLines;
}

String Manager::GetManifestPath(const String& name) const {
    const String host = Platform::GetHttpSettings().mSyncHost;
    if (!IsValidHost(host.View()) || !IsValidName(name.View()))
        return String();
    // The name comes from scripts and preferences: encoded, it names the manifest and nothing else.
    return String(kHttpsScheme) + host + kManifestPathPrefix + HttpPercentEncode(name.View()) +
           kManifestExtension;
}

} // namespace SyncFs
