// ".prop" files for the preference and folder tests.
#include "tests/app/PrefsTestSupport.h"

#include "app/PreferenceFile.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "platform/FileSystem.h"
#include "platform/WholeFile.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvtest {

// Builds the set in memory, fills it, adds the parents in the order given and then writes it
// through a directory object. The file system and cache exist only when there are parents;
// otherwise both pointers stay null and their resets do nothing.
void WritePropFile(const std::string& folder, const std::string& name,
                   const std::function<void(PropertySet&)>& fill, const std::vector<std::string>& parents) {
    // A failed ASSERT returns from this helper only: the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(platform::MakeFolderPath(folder));
    // Outside an engine cycle the type descriptions may have been released.
    RegisterMetaClassDescriptions();
    // A parent is named in the file by its resource name: the set needs a cache that can find it.
    std::unique_ptr<FileSysBase> fs;
    std::unique_ptr<ObjCacheManager> cache;
    DirectoryWin32* directory = new DirectoryWin32(String(folder + "/"), false);
    if (!parents.empty()) {
        ASSERT_EQ(FileSysBase::Get(), nullptr) << "parents are written without an engine running";
        fs = std::make_unique<FileSysBase>(FileSysBase::WorkerMode::Manual);
        fs->AddDirectory(directory, false);
        cache = std::make_unique<ObjCacheManager>();
    }
    PropertySet* const set = new PropertySet;
    fill(*set);
    for (const std::string& parent : parents)
        set->AddParent(Handle<PropertySet>(String(parent)));
    // EXPECT, not ASSERT: a failed write must still reach the cleanup below.
    EXPECT_TRUE(WritePreferenceFile(*directory, String(name), *set)) << folder << "/" << name;
    // The set goes before the cache its parent handles may depend on, and the cache before the
    // directory and file system beneath it.
    delete set;
    cache.reset();
    delete directory;
    fs.reset();
}

PropertySetPtr ReadPropFile(const std::string& path) {
    std::string bytes;
    // The limit passed is 1 << 24, or 16,777,216 bytes; any result but eRead gives null.
    if (platform::ReadWholeFile(path, 1 << 24, bytes) != platform::ReadWholeFileResult::eRead)
        return nullptr;
    RegisterMetaClassDescriptions();
    MetaStream stream;
    if (!stream.OpenOwnedFile(
            std::make_unique<MetaStreamMemoryFile>(path, std::vector<uint8_t>(bytes.begin(), bytes.end())),
            MetaStream::eMetaStream_Read))
        return nullptr;
    PropertySetPtr set(new PropertySet);
    const bool read = PerformMetaSerialize(stream, set.get(), GetMetaClassDescription<PropertySet>());
    stream.Close();
    // The move is required because a unique_ptr cannot be copied out of the conditional; after a
    // failed read the partly filled set is freed on return.
    return read ? std::move(set) : nullptr;
}

} // namespace cvtest
