// Whole-file reads and replacements over POSIX calls.
#include "platform/WholeFile.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
// Bytes asked of each read call.
constexpr size_t kReadChunkBytes = 64 * 1024;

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
} // namespace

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

bool ReplaceWholeFile(const std::string& path, std::string_view bytes) {
    // In the same folder, so that the rename stays on one file system; a short name of its own, so
    // that a file name of the longest length still has one.
    const size_t slash = path.rfind('/');
    std::string temporary =
        (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".replace-XXXXXX";
    // mkstemp makes the file with owner-only access.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // ReplaceFile also syncs the folder: until its entry is on the disk, a crash of the machine soon
    // after (the moment a crash-safe start marker is written for) would bring back the old file.
    if (!written || !closed || !ReplaceFile(temporary, path)) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace platform
