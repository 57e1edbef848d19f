// The one file-system object: location slots, the ordered search list, lookups by name,
// opening and closing files, and the asynchronous-read worker with its per-frame delivery.
#pragma once
#include "filesys/FileSys_Directory.h"

#include "foundation/String.h"

#include <cstdint>

class FileInterface;
struct AsyncFileResult;
struct AsyncFileRequest;

// The script-style open: a mode text starting with 'r' reads, 'w' writes, 'a' appends; anything
// else, or no file system, gives null. A null name is the empty name.
FileInterface* OpenFileByMode(const char* name, const char* modeText);

class FileSysBase {
public:
    static constexpr int kLocationCount = 7;
    // The location slots that start-up fills (5 and 6 stay empty).
    enum Location : int {
        eLocation_Save = 0,       // the user's save folder; its archives are mounted
        eLocation_Install = 1,    // the install folder
        eLocation_Pack = 2,       // the pack folder with the game's data: where files are written by default
        eLocation_RemoteSync = 3, // the folder of the remote-sync service
        eLocation_Global = 4,     // the global folder; the archive writer's temporary files
    };
    // Where OpenFile looks for a file to read.
    enum Source : int { eSource_Any = 1, eSource_ArchivesOnly = 6 };
    // Results are delivered for at most this many seconds per frame.
    static constexpr double kDispatchBudget = 0.05;
    static constexpr uint32_t kChecksumMarker = 0xBEBEF00Du;

    // Seconds on some monotonic scale.
    using ClockFn = double (*)();
    // Thread: a worker thread performs the queued reads. Manual: nothing reads until
    // RunWorkerStep is called, which tools and tests use to step the worker by hand.
    enum class WorkerMode { Thread, Manual };

    explicit FileSysBase(WorkerMode mode = WorkerMode::Thread);
    ~FileSysBase(); // runs Shutdown when the application did not
    FileSysBase(const FileSysBase&) = delete;
    FileSysBase& operator=(const FileSysBase&) = delete;

    static FileSysBase* Get();

    // Holds the file system's main lock (re-entrant) for its life; with no file system it holds
    // nothing. Work outside the file system that touches its files from another thread (a download's
    // create, reads, writes and close) takes it, so that it never interleaves with the file system's
    // own operations.
    class MainLockScope {
    public:
        explicit MainLockScope(FileSysBase* fs);
        ~MainLockScope();
        MainLockScope(const MainLockScope&) = delete;
        MainLockScope& operator=(const MainLockScope&) = delete;

    private:
        FileSysBase* mpFs;
    };
    // The clock that deadlines are measured on; null restores the engine's frame clock (total time).
    static void SetFrameClock(ClockFn clock);
    static double GetFrameTime();
    // The clock that measures the per-frame delivery budget; null restores the engine's cycle-counter
    // stopwatch (Timer).
    void SetDispatchClock(ClockFn clock);

    // Directory management.
    void AddDirectory(FileSys_Directory* dir, bool atFront);
    void RemoveDirectory(FileSys_Directory* dir);
    bool SetLocation(int index, FileSys_Directory* dir);
    FileSys_Directory* GetLocation(int index) const;
    String GetLocationPath(int index) const;
    bool SetCurrentDirectory(FileSys_Directory* dir);
    bool SetCurrentDirectoryFromLocation(int index);
    bool SetCurrentDirectoryByName(const String& name);
    void SetCurrentDirectoryUnchecked(FileSys_Directory* dir);
    FileSys_Directory* GetCurrentDirectory() const;
    String GetCurrentDirectoryPath() const;
    FileSys_Directory* FindDirectoryByName(const String& name);
    // The mounted directory whose path is exactly this folder path (either separator, any case), in
    // search order, depth first; null when none is. Unlike FindDirectoryByName, archives and zip files
    // that merely list such a folder do not answer: only this directory holds the folder's files.
    FileSys_Directory* FindFolderOfPath(const String& path);
    FileSys_Directory* FindDirectoryOfFile(const String& name);
    FileSys_Directory* CreateDirectoryPath(const String& path);
    // Where a file of this name is written, made current: the directory the name's folder part names,
    // else the resources slot's (then whatever is current when that slot is empty). An absolute name
    // outside every mounted folder is refused with a console line and gives null, never redirected.
    FileSys_Directory* SelectWriteDirectory(const String& name);
    int GetDirectoryCount() const;
    FileSys_Directory* GetDirectory(int index) const; // in search order
    // A directory being destroyed: out of the slots, the search list and "current".
    void ForgetDirectory(FileSys_Directory* dir);

    // Files. Modes: eFileWrite, eFileRead, eFileAppend; eSource_ArchivesOnly reads only from archives.
    bool ExistFile(const String& name);
    FileInterface* OpenFile(const String& name, int mode, int source);
    // The first directory in search order that knows the Symbol opens it (or fails: the search
    // stops there either way).
    FileInterface* OpenFileBySymbol(const Symbol& symbol, int mode);
    bool ResolveSymbol(FileSys_Directory::SymbolRecord& record);
    bool CloseFile(FileInterface* file);
    bool ReleaseFile(FileInterface*& file);
    bool DeleteFile(const String& name);
    bool CopyFile(const String& name, const String& newName);
    int GetFilePermissions(const String& name);
    bool SetFilePermissions(const String& name, int bits);
    bool GetFileTimes(const String& name, uint64_t out[2]);
    bool PrefetchFile(const String& name, int flag);
    bool ResolvePath(String& name);
    bool CreateEmptyFile(const String& path);
    // Makes sure the folder that would hold `path` exists (the last component is a file name).
    bool EnsureFolderPath(const String& path);
    bool ExportFile(const String& name, const String& destination);

    // Enumeration over the search list.
    void GetFiles(FileNameSet& out, const String& pattern);
    void GetFilePaths(FileNameMap& out, const String& pattern);
    void GetFileSymbols(FileSymbolMap& out, const String& pattern);
    void GetFilesWithExtension(FileNameSet& out, const char* extension);
    String FindFirstFile(const String& pattern);
    String FindNextFile(const String& pattern);
    String FindFirstDirectory(const String& pattern);
    String FindNextDirectory(const String& pattern);
    bool ExistMatchingFile(const String& pattern);

    // Checksum trailer: content, then the u32 marker 0xBEBEF00D, then the u32 CRC-32 of the content.
    bool ReadChecksumTrailer(const String& name, uint32_t& crc);
    bool HasChecksumTrailer(const String& name);
    bool ComputeChecksum(const String& name, uint32_t& crc, bool append);
    bool AppendChecksum(const String& name);
    bool VerifyChecksum(const String& name);

    // Asynchronous reads. The requester attaches callbacks to the returned request right away;
    // results are delivered on the main thread by DispatchAsyncResults only.
    AsyncFileRequest* QueueAsyncRead(const AsyncFileResult& params);
    void DispatchAsyncResults();
    void CompleteRequest(AsyncFileRequest* request);
    void CompleteRequestsOf(uintptr_t ownerKey);
    void CancelRequestsOf(uintptr_t ownerKey);
    void UpdateDeadline(AsyncFileRequest* request, float deadline);
    void UpdateDeadlinesOf(uintptr_t ownerKey, float deadline);
    // Manual mode: performs the earliest pending read as the worker would; false when none waits.
    bool RunWorkerStep();
    // Blocks until no read is pending or in flight (the results may still wait for delivery).
    void WaitForPendingReads();

    void SetMediaError(int32_t value);
    int32_t GetMediaError() const;
    int32_t GetMediaErrorValue() const;
    static bool IsMediaErrorCode(int32_t code);

    void Shutdown();

private:
    static uint32_t WorkerMain(void* self);
    // The lookup behind FindDirectoryOfFile for names already checked at the front door (OpenFile, a
    // queued read). Folders still check each name at the operating-system edge. With `found`, also
    // where a plain folder found the file on the disk (FileSys_Directory::LocateFile).
    FileSys_Directory* FindHolder(const String& name, FileOnDisk* found = nullptr);
    // FindDirectoryOfFile (the name checked here), keeping where a plain folder found the file.
    FileSys_Directory* LocateHolder(const String& name, FileOnDisk& found);
    // Performs the read of one request on the calling thread.
    void PerformAsyncRead(AsyncFileRequest& request);
    // The mounted folder of the exact path of the name's folder part, below `holder` (or the holder
    // itself); null for a name without a folder part, or when no such folder is mounted.
    FileSys_Directory* FolderOfHeldName(FileSys_Directory* holder, const String& name);
    // Opens a file that `holder` answered for. A directory opens only its own files, so a name
    // whose folder part names one of the holder's sub-folders is opened by that sub-folder; a folder
    // whose sub-folder is not mounted opens the file below it. The file's owner is the directory that
    // opened it.
    FileInterface* OpenHeldFile(FileSys_Directory* holder, const String& name, int mode);
    // Writes the bytes as the whole file of that name that OpenHeldFile (holder, name) opens (a checksum
    // trailer's rewrite); true when all of them are written.
    bool RewriteWhole(FileSys_Directory* holder, const String& name, const unsigned char* bytes,
                      int32_t count);

    struct Impl;
    Impl* mpImpl;
};
