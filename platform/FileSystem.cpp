// Files and folders of the operating system over POSIX calls.
#include "platform/FileSystem.h"

#include "platform/PathText.h"
#include "platform/ResolvedFolders.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {

namespace {

thread_local int tLastError = 0;

bool Fail() {
    tLastError = errno;
    return false;
}

uint64_t ToFileTime(const struct timespec& ts) {
    // Seconds between 1601-01-01 and 1970-01-01.
    constexpr int64_t kEpochShift = 11644473600LL;
    const int64_t ticks = (static_cast<int64_t>(ts.tv_sec) + kEpochShift) * 10000000LL + ts.tv_nsec / 100;
    return ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
}

// The size of a file just opened; a folder is refused. The caller closes `fd` on failure.
bool SizeOfOpenFile(int fd, int64_t& size) {
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return Fail();
    if (S_ISDIR(st.st_mode)) {
        tLastError = EISDIR;
        return false;
    }
    size = static_cast<int64_t>(st.st_size);
    return true;
}

} // namespace

File::~File() {
    Close();
}

bool File::Open(const std::string& path, FileOpenMode mode) {
    Close();
    int flags = O_CLOEXEC;
    switch (mode) {
    case FileOpenMode::Write:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    case FileOpenMode::Read:
        flags |= O_RDONLY;
        break;
    case FileOpenMode::Append:
        flags |= O_RDWR | O_CREAT;
        break;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return Fail();
    // A file made in a folder can change how names there resolve.
    if (mode != FileOpenMode::Read)
        ForgetResolvedFoldersAt(path);
    int64_t size = 0;
    if (!SizeOfOpenFile(fd, size)) {
        ::close(fd);
        return false;
    }
    mFd = fd;
    return true;
}

bool File::OpenToRead(const std::string& path, int64_t* size) {
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail();
    if (size && !SizeOfOpenFile(fd, *size)) {
        ::close(fd);
        return false;
    }
    mFd = fd;
    return true;
}

std::string File::GetRealPath() const {
    if (mFd < 0)
        return std::string();
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", mFd);
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link, path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size() || path[0] != '/')
        return std::string();
    path.resize(static_cast<size_t>(length));
    return path;
}

bool File::Close() {
    if (mFd < 0)
        return false;
    const int r = ::close(mFd);
    mFd = -1;
    return r == 0 ? true : Fail();
}

int64_t File::Seek(int64_t offset, int origin) {
    if (mFd < 0)
        return -1;
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    const off_t r = ::lseek(mFd, static_cast<off_t>(offset), whence);
    if (r < 0) {
        Fail();
        return -1;
    }
    return static_cast<int64_t>(r);
}

namespace {

// Reads until `count` bytes or the end of the file; `readAt(dst, count, done)` makes one system call for
// the bytes after the first `done`. -1 when nothing could be read.
template <class ReadSome> int64_t ReadFully(void* buffer, int64_t count, ReadSome readAt) {
    int64_t done = 0;
    char* dst = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t r = readAt(dst + done, static_cast<size_t>(count - done), done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            Fail();
            return done > 0 ? done : -1;
        }
        if (r == 0)
            break;
        done += r;
    }
    return done;
}

} // namespace

int64_t File::Read(void* buffer, int64_t count) {
    if (mFd < 0 || count < 0)
        return -1;
    return ReadFully(buffer, count, [fd = mFd](char* dst, size_t n, int64_t) { return ::read(fd, dst, n); });
}

int64_t File::ReadAt(void* buffer, int64_t count, int64_t offset) {
    if (mFd < 0 || count < 0 || offset < 0)
        return -1;
    return ReadFully(buffer, count, [fd = mFd, offset](char* dst, size_t n, int64_t done) {
        return ::pread(fd, dst, n, static_cast<off_t>(offset + done));
    });
}

int64_t File::Write(const void* buffer, int64_t count) {
    if (mFd < 0 || count < 0)
        return -1;
    int64_t done = 0;
    const char* src = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t r = ::write(mFd, src + done, static_cast<size_t>(count - done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            Fail();
            return done > 0 ? done : -1;
        }
        done += r;
    }
    return done;
}

int64_t File::ReadAtProbingEnd(void* buffer, int64_t count, int64_t offset) {
    if (mFd < 0 || count < 0 || offset < 0 || count >= kLargestSingleRead)
        return -1;
    char beyond = 0;
    struct iovec parts[2] = {{buffer, static_cast<size_t>(count)}, {&beyond, 1}};
    for (;;) {
        const ssize_t r = ::preadv(mFd, parts, 2, static_cast<off_t>(offset));
        if (r >= 0)
            return static_cast<int64_t>(r);
        if (errno != EINTR) {
            Fail();
            return -1;
        }
    }
}

bool File::GetSizeToRead(int64_t& size) const {
    return mFd >= 0 && SizeOfOpenFile(mFd, size);
}

int64_t File::GetSize() const {
    if (mFd < 0)
        return -1;
    struct stat st;
    if (::fstat(mFd, &st) != 0) {
        Fail();
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

namespace {

// Calls `take(name, type)` for every entry but "." and "..", in the folder's own order.
template <class Take> bool ReadFolder(const std::string& path, Take take) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return Fail();
    while (const struct dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            take(name, e->d_type);
    }
    ::closedir(dir);
    return true;
}

} // namespace

bool ListFolder(const std::string& path, std::vector<FolderEntry>& out) {
    std::string base = path;
    if (!base.empty() && base.back() != '/')
        base.push_back('/');
    return ReadFolder(path, [&](const char* name, unsigned char type) {
        FolderEntry entry;
        entry.mName = name;
        entry.mbHidden = name[0] == '.';
        struct stat st;
        entry.mbLink = type == DT_LNK || (type == DT_UNKNOWN && ::lstat((base + name).c_str(), &st) == 0 &&
                                          S_ISLNK(st.st_mode));
        if (type == DT_DIR) {
            entry.mbFolder = true;
        } else if (type == DT_UNKNOWN || type == DT_LNK) {
            entry.mbFolder = ::stat((base + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back(std::move(entry));
    });
}

bool ListFolderNames(const std::string& path, std::vector<std::string>& out) {
    return ReadFolder(path, [&](const char* name, unsigned char) { out.emplace_back(name); });
}

bool GetPathInfo(const std::string& path, PathInfo& out) {
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return Fail();
    out.mbFolder = S_ISDIR(sx.stx_mode);
    out.mSize = static_cast<int64_t>(sx.stx_size);
    const struct timespec write {
        static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)
    };
    out.mWriteTime = ToFileTime(write);
    const struct statx_timestamp& born = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    const struct timespec create { static_cast<time_t>(born.tv_sec), static_cast<long>(born.tv_nsec) };
    out.mCreateTime = ToFileTime(create);
    return true;
}

std::string RealPath(const std::string& path) {
    char* const resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string out(resolved);
    std::free(resolved);
    return out;
}

bool IsRealPathInside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

namespace {

// Whether the path, or the nearest ancestor of it that exists, resolves inside the resolved folder.
bool ResolvesInside(std::string path, const std::string& realFolder) {
    for (;;) {
        const std::string real = RealPath(path);
        if (!real.empty())
            return IsRealPathInside(real, realFolder);
        // There but not resolvable: a link whose target is missing, or a loop of links.
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0)
            return false;
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return false;
        path.resize(slash);
    }
}

} // namespace

bool StaysInsideFolder(const std::string& folder, const std::string& path) {
    if (folder.empty())
        return false;
    const bool below = path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                       (folder.back() == '/' || path[folder.size()] == '/');
    if (below) {
        for (size_t at = path.find('/', folder.size() + (folder.back() == '/' ? 0 : 1));;
             at = path.find('/', at + 1)) {
            const std::string step = at == std::string::npos ? path : path.substr(0, at);
            struct stat st;
            if (::lstat(step.c_str(), &st) != 0) {
                if (errno == ENOENT)
                    return true;
                break;
            }
            if (S_ISLNK(st.st_mode))
                break;
            if (at == std::string::npos)
                return true;
        }
    }
    const std::string realFolder = RealPath(folder);
    return !realFolder.empty() && ResolvesInside(path, realFolder);
}

bool PathExists(const std::string& path, int64_t* fileSize) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return Fail();
    if (fileSize)
        *fileSize = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
    return true;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return Fail();
    return S_ISDIR(st.st_mode);
}

bool CanWrite(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return Fail();
    return (st.st_mode & S_IWUSR) && ::access(path.c_str(), W_OK) == 0;
}

bool CanRead(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return Fail();
    return (st.st_mode & S_IRUSR) && ::access(path.c_str(), R_OK) == 0;
}

bool SetWritable(const std::string& path, bool writable) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return Fail();
    mode_t mode = st.st_mode & 07777;
    if (writable)
        mode |= S_IRUSR | S_IWUSR;
    else
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    return ::chmod(path.c_str(), mode) == 0 ? true : Fail();
}

namespace {

// Whether a new file can be made in the folder of the path, as a copy made beside it needs.
bool CanMakeFileBeside(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, std::max<size_t>(slash, 1));
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// The file itself emptied and written by fill(descriptor); on failure errno tells why.
template <class Fill> bool WriteInPlace(const std::string& path, const Fill& fill) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = fill(fd);
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written)
        errno = error;
    return written && closed;
}

} // namespace

bool CopyFile(const std::string& from, const std::string& to) {
    File src;
    if (!src.Open(from, FileOpenMode::Read))
        return false;
    struct stat st;
    const bool known = ::stat(from.c_str(), &st) == 0;
    const mode_t mode = known ? (st.st_mode & 0777) : 0666;
    // A target that is the source itself (the same name, another spelling of it, a link to it) would be
    // emptied by opening it for writing before a byte is read.
    struct stat target;
    const bool exists = ::stat(to.c_str(), &target) == 0;
    if (known && exists && target.st_dev == st.st_dev && target.st_ino == st.st_ino) {
        tLastError = EINVAL;
        return false;
    }
    // The copy is made beside the target and renamed over it, so that a copy that fails half-way (a full
    // disk) leaves the target as it was. A read-only target stays refused, as opening it for writing
    // would refuse it; through a link, the file it leads to is replaced, not the link.
    std::string into = to;
    if (exists) {
        if (!CanWrite(to)) {
            tLastError = EACCES;
            return false;
        }
        const std::string real = RealPath(to);
        if (!real.empty())
            into = real;
    }
    const auto fill = [&](int fd) {
        char buffer[64 * 1024];
        for (;;) {
            const int64_t got = src.Read(buffer, sizeof buffer);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            if (!WriteAll(fd, std::string_view(buffer, static_cast<size_t>(got))))
                return false;
        }
        // The copy carries the source's permissions, read-only included.
        return ::fchmod(fd, mode) == 0;
    };
    // A folder that takes no new file (one the process may not write) still lets a writable file of it be
    // written: there the copy goes into the file itself, as a copy onto an existing file always could.
    const bool copied =
        exists && !CanMakeFileBeside(into) ? WriteInPlace(into, fill) : ReplaceFileFrom(into, fill);
    if (!copied)
        return Fail();
    ForgetResolvedFoldersAt(to);
    return true;
}

namespace {

// The source of a move that was copied or linked to its target cannot be removed: the move has not
// happened, so the target goes again (a later move would otherwise find it there and never complete).
bool UndoMoveTarget(const std::string& to) {
    const int error = errno;
    ::unlink(to.c_str());
    errno = error;
    return Fail();
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    const int renameError = errno;
    if (renameError != EINVAL && renameError != ENOSYS && renameError != EXDEV)
        return Fail();
    // The file system cannot rename without replacing, or the target lies on another one.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        tLastError = EEXIST;
        return false;
    }
    if (renameError != EXDEV && ::link(from.c_str(), to.c_str()) == 0)
        return ::unlink(from.c_str()) == 0 ? true : UndoMoveTarget(to);
    if (!CopyFile(from, to))
        return false;
    return ::unlink(from.c_str()) == 0 ? true : UndoMoveTarget(to);
}

} // namespace

bool MoveFile(const std::string& from, const std::string& to) {
    const bool moved = MoveWithoutReplacing(from, to);
    // Folders move too: whatever was resolved through either place may be spelt otherwise now.
    ForgetResolvedFoldersAt(from);
    ForgetResolvedFoldersAt(to);
    return moved;
}

bool DeleteFile(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            tLastError = EISDIR;
            return false;
        }
        // A read-only file is not deleted: unlinking needs only the folder's write permission, but the
        // engine's rule (and saves marked read-only by their writer) want the file's own bit to count.
        if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) {
            tLastError = EACCES;
            return false;
        }
    }
    if (::unlink(path.c_str()) != 0)
        return Fail();
    ForgetResolvedFoldersAt(path);
    return true;
}

bool SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail();
    // Any descriptor of the file flushes all of its written data.
    const bool synced = ::fsync(fd) == 0;
    if (!synced)
        tLastError = errno;
    ::close(fd);
    return synced;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return Fail();
    ForgetResolvedFoldersAt(from);
    ForgetResolvedFoldersAt(to);
    // The rename itself lives in the folder: flushed so that it outlasts a crash of the machine.
    const size_t slash = to.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

bool MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) {
        ForgetResolvedFoldersAt(path);
        return true;
    }
    if (errno == EEXIST && IsFolder(path))
        return true;
    return Fail();
}

bool MakeFolderPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // Any level of the path may be new.
    ForgetAllResolvedFolders();
    if (ec) {
        tLastError = ec.value();
        return false;
    }
    return IsFolder(path);
}

bool RemoveTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    ForgetResolvedFoldersAt(path);
    if (ec) {
        tLastError = ec.value();
        return false;
    }
    return true;
}

int LastError() {
    return tLastError;
}

bool LastErrorIsMissing() {
    return tLastError == ENOENT || tLastError == ENOTDIR;
}

std::string LastErrorText() {
    char buffer[256];
    const char* text = ::strerror_r(tLastError, buffer, sizeof buffer);
    return text ? std::string(text) : std::string();
}

namespace {

// The path with every component as given, joined the way the resolution below joins them.
std::string JoinAsGiven(const std::string& folder, const std::string& relative) {
    std::string joined = folder.empty() ? std::string("/") : folder;
    joined.reserve(joined.size() + relative.size() + 1);
    size_t pos = 0;
    while (pos <= relative.size()) {
        size_t end = relative.find('/', pos);
        if (end == std::string::npos)
            end = relative.size();
        if (end > pos) {
            if (joined.back() != '/')
                joined.push_back('/');
            joined.append(relative, pos, end - pos);
        }
        pos = end + 1;
    }
    return joined;
}

} // namespace

bool ExistingPathAsSpelt(const std::string& folder, const std::string& relative, std::string& out) {
    std::string joined = JoinAsGiven(folder, relative);
    struct stat st;
    if (::lstat(joined.c_str(), &st) != 0)
        return false;
    if (!relative.empty() && relative.back() == '/' && joined.back() != '/')
        joined.push_back('/');
    out = std::move(joined);
    return true;
}

std::string ResolvePathCaseBelow(const std::string& folder, const std::string& relative) {
    // Nearly every name the engine opens is spelt as on the disk: one look at the whole path settles it.
    // The disk then has every component exactly as given (the system walks each one of them), which is
    // what the walk below would find one component at a time.
    std::string exact;
    if (ExistingPathAsSpelt(folder, relative, exact))
        return exact;
    std::string resolved = folder.empty() ? std::string("/") : folder;
    size_t pos = 0;
    bool diskKnown = true; // false once a component is missing: the rest is kept as given
    while (pos <= relative.size()) {
        size_t end = relative.find('/', pos);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty())
            continue;
        std::string chosen = part;
        if (resolved.back() != '/')
            resolved.push_back('/');
        if (diskKnown && part != "." && part != "..") {
            struct stat st;
            if (::lstat((resolved + part).c_str(), &st) != 0) {
                std::vector<std::string> names;
                std::string best;
                bool found = false;
                if (ListFolderNames(resolved, names)) {
                    for (const std::string& name : names)
                        if (EqualsIgnoreCaseAscii(name, part) && (!found || name < best)) {
                            best = name;
                            found = true;
                        }
                }
                if (found)
                    chosen = best;
                else
                    diskKnown = false;
            }
        }
        resolved += chosen;
    }
    if (!relative.empty() && relative.back() == '/' && resolved.back() != '/')
        resolved.push_back('/');
    return resolved;
}

std::string ResolvePathCase(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return path;
    return ResolvePathCaseBelow("/", path.substr(1));
}

} // namespace platform
