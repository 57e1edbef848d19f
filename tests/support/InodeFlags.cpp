/*
 * Changes one inode flag by reading the entry's whole flag word, editing one bit and writing it
 * back, so the other flags survive; the scoped holder clears the flag at its end only if its own
 * set succeeded.
 */
#include "tests/support/InodeFlags.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cvtest {

bool SetInodeFlag(const std::string& path, int flag, bool on) {
    // Read-only access is enough for both requests and also opens folders, which cannot be opened
    // for writing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (set) {
        flags = on ? (flags | flag) : (flags & ~flag);
        set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0)
        ::close(fd);
    return set;
}

ImmutableEntry::ImmutableEntry(const std::string& path)
    : mPath(path), mbSet(SetInodeFlag(path, FS_IMMUTABLE_FL, true)) {}

ImmutableEntry::~ImmutableEntry() {
    if (mbSet)
        SetInodeFlag(mPath, FS_IMMUTABLE_FL, false);
}

} // namespace cvtest
