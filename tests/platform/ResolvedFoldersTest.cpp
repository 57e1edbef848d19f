// The resolved-folder cache: only existing folders are remembered, and a change forgets exactly the
// entries resolved through the folder it happened in.
#include "platform/FileSystem.h"
#include "platform/ResolvedFolders.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformResolvedFolders, RemembersFoldersAndForgetsBelowAChange) {
    platform::ForgetAllResolvedFolders();
    cvtest::TempDir temp;
    temp.WriteFile("Alpha/Inner/x.txt", "x");
    temp.WriteFile("Beta/y.txt", "y");
    const std::string root = temp.Path();
    EXPECT_EQ(platform::ResolveFolderCaseCached(root, "alpha/inner"), root + "/Alpha/Inner");
    EXPECT_EQ(platform::ResolveFolderCaseCached(root, "BETA"), root + "/Beta");
    EXPECT_EQ(platform::ResolveFolderCaseCached(root, "gamma"), root + "/gamma") << "kept as given";
    EXPECT_EQ(platform::GetResolvedFolderCount(), 2u) << "a missing folder is not remembered";

    // A change inside Alpha forgets what was resolved through Alpha, not Beta.
    platform::ForgetResolvedFoldersAt(root + "/ALPHA/new.txt");
    EXPECT_EQ(platform::GetResolvedFolderCount(), 1u);
    EXPECT_EQ(platform::ResolveFolderCaseCached(root, "alpha/inner"), root + "/Alpha/Inner");
    // A change beside both (in the root) forgets both.
    platform::ForgetResolvedFoldersAt(root + "/Delta");
    EXPECT_EQ(platform::GetResolvedFolderCount(), 0u);

    platform::ResolveFolderCaseCached(root, "beta");
    platform::ForgetResolvedFolder(root, "beta");
    EXPECT_EQ(platform::GetResolvedFolderCount(), 0u);
}

// Names in another case come from the folder's remembered listing; a name the listing lacks lists the
// folder again (someone may have made it since); a folder that cannot be listed answers false.
TEST(PlatformResolvedFolders, NamesFromTheListing) {
    platform::ForgetAllResolvedFolders();
    cvtest::TempDir temp;
    temp.WriteFile("Alpha/Boot.lua", "b");
    temp.WriteFile("Alpha/boot.LUA", "twin");
    const std::string folder = temp.Path() + "/Alpha";
    const struct {
        const char* mpName;
        const char* mpFound;
    } cases[] = {{"BOOT.LUA", "Boot.lua"}, {"boot.lua", "Boot.lua"}, {"none.lua", ""}};
    std::string found;
    for (const auto& c : cases) {
        EXPECT_TRUE(platform::ResolveNameInFolderCached(folder, c.mpName, found)) << c.mpName;
        EXPECT_EQ(found, c.mpFound) << c.mpName;
    }
    temp.WriteFile("Alpha/None.lua", "made outside");
    EXPECT_TRUE(platform::ResolveNameInFolderCached(folder, "NONE.LUA", found));
    EXPECT_EQ(found, "None.lua");
    EXPECT_FALSE(platform::ResolveNameInFolderCached(temp.Path() + "/Missing", "x", found));
}

// The engine's own changes to the disk forget what they could falsify.
TEST(PlatformResolvedFolders, FileSystemChangesForget) {
    platform::ForgetAllResolvedFolders();
    cvtest::TempDir temp;
    temp.WriteFile("Alpha/x.txt", "x");
    const std::string root = temp.Path();
    const auto remember = [&] {
        platform::ForgetAllResolvedFolders();
        platform::ResolveFolderCaseCached(root, "alpha");
        ASSERT_EQ(platform::GetResolvedFolderCount(), 1u);
    };
    remember();
    ASSERT_TRUE(platform::MakeFolder(root + "/ALPHA"));
    EXPECT_EQ(platform::GetResolvedFolderCount(), 0u) << "a new twin in the root";
    remember();
    ASSERT_TRUE(platform::MoveFile(root + "/ALPHA", root + "/Moved"));
    EXPECT_EQ(platform::GetResolvedFolderCount(), 0u) << "a rename in the root";
    remember();
    ASSERT_TRUE(platform::RemoveTree(root + "/Moved"));
    EXPECT_EQ(platform::GetResolvedFolderCount(), 0u) << "a removal in the root";
    remember();
    ASSERT_TRUE(platform::DeleteFile(root + "/Alpha/x.txt"));
    EXPECT_EQ(platform::GetResolvedFolderCount(), 1u) << "a change inside Alpha leaves Alpha's own spelling";
}

// What the engine makes in the next lookup's window between its disk read and its store.
struct ChangeDuringLookup {
    std::string mPath;
    bool mFolder;
};

void MakeDuringNextLookup(ChangeDuringLookup& change) {
    platform::SetResolvedFolderStoreHookForTest(
        [](void* context) {
            platform::SetResolvedFolderStoreHookForTest(nullptr, nullptr); // once
            const ChangeDuringLookup& c = *static_cast<const ChangeDuringLookup*>(context);
            platform::File file;
            EXPECT_TRUE(c.mFolder ? platform::MakeFolder(c.mPath)
                                  : file.Open(c.mPath, platform::FileOpenMode::Write))
                << c.mPath;
        },
        &change);
}

// A lookup that read the disk before an engine change and stores after it must not remember what it read:
// the forget that reported the change has already run, and the stale spelling would outlive it (a twin
// spelt exactly as asked would keep losing to the old spelling).
TEST(PlatformResolvedFolders, ChangeDuringALookupIsNotRemembered) {
    platform::ForgetAllResolvedFolders();
    cvtest::TempDir temp;
    temp.WriteFile("Alpha/boot.lua", "b");
    const std::string root = temp.Path();

    ChangeDuringLookup twinFolder{root + "/alpha", true};
    MakeDuringNextLookup(twinFolder);
    EXPECT_EQ(platform::ResolveFolderCaseCached(root, "alpha"), root + "/Alpha") << "what it read";
    EXPECT_EQ(platform::GetResolvedFolderCount(), 0u);
    EXPECT_EQ(platform::ResolveFolderCaseCached(root, "alpha"), root + "/alpha");
    EXPECT_EQ(platform::GetResolvedFolderCount(), 1u) << "a lookup with no change beside it is remembered";

    // "Boot.lua" comes first in byte order: the listing read before it was made must not answer again.
    ChangeDuringLookup twinFile{root + "/Alpha/Boot.lua", false};
    MakeDuringNextLookup(twinFile);
    std::string found;
    EXPECT_TRUE(platform::ResolveNameInFolderCached(root + "/Alpha", "BOOT.LUA", found));
    EXPECT_EQ(found, "boot.lua") << "what it read";
    EXPECT_TRUE(platform::ResolveNameInFolderCached(root + "/Alpha", "BOOT.LUA", found));
    EXPECT_EQ(found, "Boot.lua");
}

} // namespace
