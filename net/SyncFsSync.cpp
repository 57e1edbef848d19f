// A sync run on the worker: the manifest with If-None-Match, the choice of the manifest the run
// installs, and the content it lacks into Temp/<md5> with progress reports and one retry on a wrong hash.
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "net/HttpHeaderLines.h"
#include "net/HttpHeaderParser.h"
#include "net/HttpRequest.h"
#include "net/SyncFsFileSystem.h"
#include "net/SyncFsManager.h"
#include "object/MetaIntrinsics.h"
#include "script/LuaCallback.h"

#include <cstdio>
#include <set>

namespace SyncFs {

namespace {

// What the progress function of one run reads: its bytes, its function name and the cancel flag, and for
// the manifest its length limit (0: none) and whether the transfer went past it.
struct SyncProgress {
    double mTotal = 0.0;
    double mDownloaded = 0.0;
    String mFunction;
    const std::atomic<int32_t>* mpCancel = nullptr;
    double mByteLimit = 0.0;
    bool mbOverLimit = false;
};

int CancelValue(const SyncProgress& progress) {
    return progress.mpCancel ? progress.mpCancel->load() : 0;
}

// Posts the run's fraction ("%f": "0.250000") and answers the cancel flag; non-zero aborts the transfer.
int OnSyncProgress(void* context, double, double downloadNow) {
    SyncProgress& progress = *static_cast<SyncProgress*>(context);
    if (progress.mByteLimit > 0.0 && downloadNow > progress.mByteLimit) {
        progress.mbOverLimit = true;
        return 1;
    }
    if (progress.mFunction.empty() || progress.mTotal <= 0.0)
        return CancelValue(progress);
    char text[64];
    std::snprintf(text, sizeof(text), "%f", (progress.mDownloaded + downloadNow) / progress.mTotal);
    const String fraction(text);
    LuaCallback* const callback = new LuaCallback(progress.mFunction);
    if (callback->AddArgument(&fraction, GetMetaClassDescription<String>()))
        LuaCallback::Post(callback);
    else
        delete callback;
    return CancelValue(progress);
}

// A transfer the script hears nothing of still hears the cancel flag: an erase or a reset waits for the
// job, and a server that answers late or trickles must not hold it.
SyncProgress CancelOnly(const SyncRun& run) {
    SyncProgress progress;
    progress.mpCancel = run.mpCancel;
    return progress;
}

} // namespace

bool FileSystem::Sync(Manifest& downloaded, const SyncRun& run) {
    bool needsWork = mState != eState_Ready;
    downloaded.mpEffective = &mLocalManifest;
    DirectoryWin32& meta = *mpManager->GetMetaFolder();
    const String updatedName = mName + Manager::kUpdatedManifestExtension;
    HttpRequest request;
    {
        const FileSysBase::MainLockScope lock(FileSysBase::Get());
        if (mLocalManifest.IsValid())
            request.SetETag(mLocalManifest.GetETag());
    }
    SyncProgress manifestProgress = CancelOnly(run);
    // A server that sends without end would fill the disk for as long as nobody cancels (the script hears
    // no progress of the manifest): past the longest manifest taken, the transfer stops and its file goes.
    manifestProgress.mByteLimit = double(kMaxManifestBytes);
    const bool manifestOk = !run.mManifestUrl.empty() &&
                            HttpDownloadToFile(request, run.mManifestUrl, &meta, updatedName,
                                               &run.mManifestHeaders, &OnSyncProgress, &manifestProgress);
    if (manifestProgress.mbOverLimit) {
        const FileSysBase::MainLockScope lock(FileSysBase::Get());
        if (meta.ExistFile(updatedName))
            meta.DeleteFile(updatedName);
    }
    if (manifestOk && downloaded.LoadFile(meta, updatedName)) {
        const FileSysBase::MainLockScope lock(FileSysBase::Get());
        const String etag = HttpParseETag(request);
        if (downloaded != mLocalManifest) {
            downloaded.mpEffective = &downloaded;
            needsWork = true;
        } else if (mState == eState_Ready) {
            meta.DeleteFile(updatedName);
        } else {
            downloaded.mpEffective = &downloaded;
            needsWork = true;
        }
        downloaded.mpEffective->SetETag(etag);
    }
    const bool filesOk = DownloadFiles(*downloaded.mpEffective, run);
    return needsWork && filesOk && manifestOk;
}

bool FileSystem::DownloadFiles(const Manifest& effective, const SyncRun& run) {
    std::set<String> known;
    {
        const FileSysBase::MainLockScope lock(FileSysBase::Get());
        for (const auto& entry : mLocalFiles)
            known.insert(entry.second);
    }
    SyncProgress progress;
    progress.mTotal = double(effective.GetTotalSize());
    progress.mFunction = run.mProgressFunction;
    progress.mpCancel = run.mpCancel;
    DirectoryWin32& temp = *mpManager->GetTempFolder();
    // The lines were built when the run started; an authorization a service handed out since goes
    // instead of the login they carry.
    List<String> headers = run.mContentHeaders;
    HttpUseStoredAuthorization(headers);
    SyncProgress quiet = CancelOnly(run);
    HttpRequest request;
    for (int i = 0; i < effective.GetEntryCount(); ++i) {
        const FileInfo& entry = effective.GetEntry(i);
        if (known.count(entry.mMd5))
            continue;
        request.SetExpectedSize(entry.mContentLength);
        if (!HttpDownloadToFile(request, entry.mUrl, &temp, entry.mMd5, &headers, &OnSyncProgress, &progress))
            return false;
        if (request.GetResultHash() != entry.mMd5) {
            // Whatever is in Temp is not the content: fetched again whole, quietly, once.
            if (CancelValue(progress) ||
                !HttpDownloadToFile(request, entry.mUrl, &temp, entry.mMd5, &headers, &OnSyncProgress,
                                    &quiet) ||
                request.GetResultHash() != entry.mMd5) {
                // Content under a hash it does not have must never be installed by a later run.
                const FileSysBase::MainLockScope lock(FileSysBase::Get());
                if (temp.ExistFile(entry.mMd5))
                    temp.DeleteFile(entry.mMd5);
                return false;
            }
        }
        progress.mDownloaded += entry.mContentLength;
        known.insert(entry.mMd5);
    }
    return true;
}

} // namespace SyncFs
