// Files and folders of the operating system: plain calls over absolute POSIX paths, no engine types.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// How a file is opened: Write creates or empties it, Read needs it to exist,
// Append opens it for reading and writing and creates it when it is missing.
enum class FileOpenMode { Write, Read, Append };

// An open operating-system file. Positions and sizes are 64-bit here; callers narrow them.
class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Fails for folders as well as for missing or inaccessible files.
    bool Open(const std::string& path, FileOpenMode mode);
    // Reading with the fewest calls to the system: the size is asked only when `size` is not null, and
    // that query also refuses a folder; without it a folder opens and fails at its first read.
    // LastErrorIsMissing tells a missing file from one that is there but cannot be opened.
    bool OpenToRead(const std::string& path, int64_t* size);
    bool Close();
    bool IsOpen() const { return mFd >= 0; }
    // origin 0 from the start, 1 from the current position, 2 from the end; -1 on failure.
    int64_t Seek(int64_t offset, int origin);
    // Bytes moved, -1 on failure. Read loops until the count or the end of the file.
    int64_t Read(void* buffer, int64_t count);
    int64_t Write(const void* buffer, int64_t count);
    // Like Read, from `offset`, and without moving the position (no seek is made).
    int64_t ReadAt(void* buffer, int64_t count, int64_t offset);
    // The most one read system call moves; it quietly moves no more than that.
    static constexpr int64_t kLargestSingleRead = 0x7FFFF000;
    // Reads `count` bytes from `offset` and asks one byte more, which is dropped, in one system call, so
    // that a read meant to reach the end of the file also shows whether it did: exactly `count` means the
    // file ends right after them, count + 1 that it goes on, fewer that it ends before them (or the call
    // was cut short: a short count is not read on); -1 on failure, a folder's included, and for a count
    // so large that the system would cut the probing byte off a single read (kLargestSingleRead).
    int64_t ReadAtProbingEnd(void* buffer, int64_t count, int64_t offset);
    int64_t GetSize() const;
    // The size as OpenToRead asks it: false for a folder.
    bool GetSizeToRead(int64_t& size) const;
    // The absolute path of what is open, as the system recorded it when it was opened: symbolic links
    // and "." or ".." segments resolved, whatever spelling opened it. Empty when closed or unknown.
    std::string GetRealPath() const;

private:
    int mFd = -1;
};

struct FolderEntry {
    std::string mName;     // as the folder spells it
    bool mbFolder = false; // symbolic links count as what they point at
    bool mbLink = false;   // the entry itself is a symbolic link
    bool mbHidden = false; // dot-files and dot-folders
};

// Every entry of a folder except "." and "..", in the folder's own order. False when the folder
// cannot be read.
bool ListFolder(const std::string& path, std::vector<FolderEntry>& out);
// The names alone: no entry is looked at to tell folders from files.
bool ListFolderNames(const std::string& path, std::vector<std::string>& out);

struct PathInfo {
    bool mbFolder = false;
    int64_t mSize = 0;
    // Times in 100-nanosecond units since 1601-01-01 (the file-time scale saved games compare).
    uint64_t mWriteTime = 0;
    uint64_t mCreateTime = 0; // birth time where the file system keeps it, else the change time
};

bool GetPathInfo(const std::string& path, PathInfo& out);
// The absolute path with every symbolic link, "." and ".." segment and doubled '/' resolved against the
// disk; empty when something on it does not exist (or cannot be looked at).
std::string RealPath(const std::string& path);
// Whether a resolved path (RealPath) is the resolved folder or lies below it, byte for byte: resolved
// paths are spelt as the disk spells them.
bool IsRealPathInside(const std::string& path, const std::string& folder);
// Whether `path`, spelt below `folder` as the disk spells both, still lies inside the folder's resolved
// location once the symbolic links on the way are followed (links at or above the folder itself are its
// location, not a way out). One look at the disk per component below the folder; paths are resolved only
// when one of those is a link, or when `path` is not spelt below `folder`. A component that does not exist
// ends the walk: nothing past it can lead anywhere. A link whose target is missing counts as outside,
// since writing through it would make the target wherever it points.
bool StaysInsideFolder(const std::string& folder, const std::string& path);
// With `fileSize`, the same look at the disk tells the size of what is there: a plain file's (through
// symbolic links), -1 for anything else (a folder, a device).
bool PathExists(const std::string& path, int64_t* fileSize = nullptr);
bool IsFolder(const std::string& path);

// Whether the current user may write (or read) the file: the access check and the owner's mode bit,
// so that a read-only file reads as read-only even for a privileged user.
bool CanWrite(const std::string& path);
bool CanRead(const std::string& path);
// Writable adds the owner's read and write bits; read-only removes every write bit.
bool SetWritable(const std::string& path, bool writable);

bool CopyFile(const std::string& from, const std::string& to); // replaces an existing target, not the source
bool MoveFile(const std::string& from, const std::string& to); // fails when the target exists
bool DeleteFile(const std::string& path);                      // refuses folders and read-only files
// Puts the file's written bytes on the disk (they survive a crash of the process or the machine).
bool SyncFile(const std::string& path);
// Replaces `to` by `from` in one step: a reader sees either the old file or the new one, never a mix
// or nothing, even when the process dies half-way. Both lie in one folder; the folder's entry is
// synced too.
bool ReplaceFile(const std::string& from, const std::string& to);
bool MakeFolder(const std::string& path); // an existing folder is success
// Every missing folder along the path, outermost first; an existing folder is success.
bool MakeFolderPath(const std::string& path);
bool RemoveTree(const std::string& path);

// The error of the calling thread's last failed call above, and its text.
int LastError();
std::string LastErrorText();
// Whether the last failure of this thread said that the path (or a folder on it) does not exist.
bool LastErrorIsMissing();

// Resolves each component of an absolute path against the disk without regard to ASCII case:
// an exact match wins, else the first case-insensitive match in byte order. Components that do
// not exist are kept as given, so the result also names files about to be created.
std::string ResolvePathCase(const std::string& path);
// The same below a folder that is already resolved: only the components of `relative` are matched,
// so the result starts with `folder` byte for byte whatever twins of its name lie beside it.
std::string ResolvePathCaseBelow(const std::string& folder, const std::string& relative);
// When `relative` below `folder`, both spelt exactly as given, names something on the disk: that path
// (as ResolvePathCaseBelow joins it) in `out`, and true, after one look at the disk. Since the system
// walks every component, the folder then resolves to itself too.
bool ExistingPathAsSpelt(const std::string& folder, const std::string& relative, std::string& out);

} // namespace platform
