// Mounting a zip held in memory and reading every entry: the damaged-input tests drive it, and a
// fuzz target can wrap it unchanged.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace cvtest {

struct ZipBytesResult {
    bool mbMounted = false;                       // the central directory was walked to its end
    int mEntryCount = 0;                          // entries indexed
    int mOpened = 0;                              // entries that opened
    int mFailedCloses = 0;                        // opened entries whose close reported damage
    std::map<std::string, std::string> mContents; // what each opened entry read, by indexed name
};

// Builds a file system of its own (no other may exist meanwhile) whose one folder holds the bytes
// as a zip file, mounts it as a zip directory and reads every entry through the file system.
ZipBytesResult MountAndReadZipBytes(const void* bytes, size_t size);

} // namespace cvtest
