// Whole-file reads and replacements over POSIX calls, and the removal of a dead writer's leftovers.
#include "platform/WholeFile.h"

#include "platform/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {
// Bytes asked of each read call.
constexpr size_t kReadChunkBytes = 64 * 1024;
} // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

ReadWholeFileResult ReadWholeFile(const std::string& path, size_t maxBytes, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadWholeFileResult::eMissing
                                                   : ReadWholeFileResult::eFailed;
    ReadWholeFileResult result = ReadWholeFileResult::eRead;
    std::string chunk(kReadChunkBytes, '\0');
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result = ReadWholeFileResult::eFailed;
            break;
        }
        if (n == 0)
            break;
        if (out.size() + static_cast<size_t>(n) > maxBytes) {
            result = ReadWholeFileResult::eTooLarge;
            break;
        }
        out.append(chunk.data(), static_cast<size_t>(n));
    }
    ::close(fd);
    if (result != ReadWholeFileResult::eRead)
        out.clear();
    return result;
}

namespace {

// Temporary files are named ".replace-<digest of the replaced file's name>-<writer's process>-<random>":
// short enough for a folder of names of the longest length, and telling whose leftover a file is.
constexpr char kTemporaryPrefix[] = ".replace-";
constexpr int kRandomDigits = 8;
constexpr int kCreateAttempts = 100;

std::string TemporaryPrefix(std::string_view fileName) {
    // FNV-1a: a digest of the name, not a secret.
    uint32_t digest = 2166136261u;
    for (const char c : fileName)
        digest = (digest ^ static_cast<uint8_t>(c)) * 16777619u;
    char text[16];
    std::snprintf(text, sizeof text, "%08x-", digest);
    return kTemporaryPrefix + std::string(text);
}

uint64_t NextRandom() {
    static std::atomic<uint64_t> sState{0};
    // Mixed from the clock, the process and a counter; collisions only cost another attempt.
    const uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          (static_cast<uint64_t>(::getpid()) << 32);
    uint64_t x = sState.fetch_add(0x9E3779B97F4A7C15ull) + seed;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A writer keeps its temporary file locked while it lives. One of the same file's that nobody holds,
// and whose writer's process is gone, was left by a writer that died (killed mid-write): removed. The
// look at the process covers a live writer between making its file and locking it.
void RemoveLeftovers(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    if (!ListFolderNames(folder.empty() ? std::string(".") : folder, names))
        return;
    for (const std::string& name : names) {
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const long writer = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (writer <= 0 || (::kill(static_cast<pid_t>(writer), 0) == 0 || errno == EPERM))
            continue;
        const std::string path = folder + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {
        }, named{};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// Creates the temporary file, locked, with the mode a new file of the folder gets (0666 under the umask,
// applied by the system).
int CreateTemporary(const std::string& folder, const std::string& prefix, std::string& path) {
    const std::string stem = folder + prefix + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        char digits[kRandomDigits + 1];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<uint32_t>(NextRandom()));
        path = stem + digits;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

bool ReplaceFileFrom(const std::string& path, const std::function<bool(int)>& fill) {
    // In the same folder, so that the rename stays on one file system.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string prefix = TemporaryPrefix(std::string_view(path).substr(folder.size()));
    RemoveLeftovers(folder, prefix);
    std::string temporary;
    const int fd = CreateTemporary(folder, prefix, temporary);
    if (fd < 0)
        return false;
    // A replaced file keeps its mode; a new one has the folder's usual mode from the creation.
    struct stat old {};
    const bool modeKept =
        ::stat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || ::fchmod(fd, old.st_mode & 07777) == 0;
    const bool written = modeKept && fill(fd) && ::fsync(fd) == 0;
    // ReplaceFile also syncs the folder: until its entry is on the disk, a crash of the machine soon
    // after (the moment a crash-safe start marker is written for) would bring back the old file. The
    // lock goes with the descriptor, after the rename.
    const bool replaced = written && ReplaceFile(temporary, path);
    const int error = errno;
    if (!replaced)
        ::unlink(temporary.c_str());
    ::close(fd); // the bytes are on the disk already (or the file is gone)
    if (!replaced)
        errno = error;
    return replaced;
}

bool ReplaceWholeFile(const std::string& path, std::string_view bytes) {
    return ReplaceFileFrom(path, [bytes](int fd) { return WriteAll(fd, bytes); });
}

} // namespace platform
