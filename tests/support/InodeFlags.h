// Inode flags of files and folders for tests that need an entry which cannot be renamed or removed.
#pragma once
#include <string>

namespace cvtest {

// Sets or clears one of the entry's inode flags (FS_APPEND_FL, FS_IMMUTABLE_FL of <linux/fs.h>); false
// where the machine refuses.
bool SetInodeFlag(const std::string& path, int flag, bool on);

// A file or folder made immutable for one scope: it can be neither renamed nor removed, and a folder takes,
// loses and renames no entry, while the bytes of its files can still change. Not set where the machine
// refuses the flag.
class ImmutableEntry {
public:
    explicit ImmutableEntry(const std::string& path);
    ~ImmutableEntry();
    ImmutableEntry(const ImmutableEntry&) = delete;
    ImmutableEntry& operator=(const ImmutableEntry&) = delete;

    bool IsSet() const { return mbSet; }

private:
    std::string mPath;
    bool mbSet;
};

} // namespace cvtest
