// The single-instance lock over flock(2): the kernel releases it with the last descriptor, so a
// killed or crashed copy never blocks the next start.
#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string GetRuntimeFolder() {
    const char* const runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/')
        return runtime;
    const char* const tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp == '/' ? tmp : "/tmp";
    folder += "/runtime-" + std::to_string(static_cast<unsigned long>(getuid()));
    mkdir(folder.c_str(), 0700);
    // The folder lies in a shared one, so someone else may have made it first: whoever can write
    // there can hold the lock and keep the game from starting. Only a real folder of this user that
    // no one else may enter will do (not a link, whatever it points at).
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return std::string();
    return folder;
}

InstanceLock::~InstanceLock() {
    Release();
}

InstanceLockResult InstanceLock::Acquire(const std::string& folder, const std::string& name, bool wait) {
    Release();
    if (folder.empty() || name.empty() || name.find('/') != std::string::npos)
        return InstanceLockResult::eFailed;
    const std::string path = folder + "/" + name + ".lock";
    // No symbolic link is followed: in a shared folder it could point the lock anywhere.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return InstanceLockResult::eFailed;
    int locked;
    while ((locked = flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        const int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? InstanceLockResult::eHeldElsewhere : InstanceLockResult::eFailed;
    }
    mFd = fd;
    return InstanceLockResult::eAcquired;
}

void InstanceLock::Release() {
    if (mFd >= 0) {
        close(mFd);
        mFd = -1;
    }
}

} // namespace platform
