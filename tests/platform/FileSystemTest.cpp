// Operating-system files and folders: case-insensitive path resolution, copy, move and delete.
#include "platform/FileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each component resolves against the disk: an exact spelling wins over a case-insensitive one,
// missing components are kept as given so that new files can be named.
TEST(PlatformFileSystem, ResolvePathCase) {
    cvtest::TempDir temp;
    temp.WriteFile("Data/Scripts/Boot.lua", "");
    temp.WriteFile("Data/scripts/exact.lua", "");
    temp.WriteFile("Music/a.ogg", "");
    const std::string root = temp.Path();
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {root + "/data/SCRIPTS/boot.LUA", root + "/Data/Scripts/Boot.lua"},
        {root + "/Data/scripts/exact.lua", root + "/Data/scripts/exact.lua"}, // exact folder kept
        {root + "/DATA/Scripts/", root + "/Data/Scripts/"},
        {root + "/music/New/file.txt", root + "/Music/New/file.txt"},
        {root + "//music//A.OGG", root + "/Music/a.ogg"},
        // Spelt as on the disk: joined as given, dots and trailing separator kept.
        {root + "//Data/./Scripts/Boot.lua", root + "/Data/./Scripts/Boot.lua"},
        {root + "/Data/Scripts/", root + "/Data/Scripts/"},
        {"relative/Path", "relative/Path"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ResolvePathCase(c.in), c.out) << c.in;
}

// Only a path spelt exactly as on the disk passes the one-look test; it comes back joined as the
// resolution joins it.
TEST(PlatformFileSystem, ExistingPathAsSpelt) {
    cvtest::TempDir temp;
    temp.WriteFile("Data/Boot.lua", "");
    const std::string root = temp.Path();
    struct Case {
        std::string folder;
        std::string relative;
        bool exists;
        std::string out;
    };
    const Case cases[] = {
        {root + "/Data/", "Boot.lua", true, root + "/Data/Boot.lua"},
        {root, "Data//Boot.lua", true, root + "/Data/Boot.lua"},
        {root, "Data/", true, root + "/Data/"},
        {root + "/data/", "Boot.lua", false, ""},
        {root + "/Data/", "boot.lua", false, ""},
        {root + "/Data/", "New.lua", false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(platform::ExistingPathAsSpelt(c.folder, c.relative, out), c.exists)
            << c.folder << c.relative;
        EXPECT_EQ(out, c.out) << c.folder << c.relative;
    }
}

// Copy overwrites, move never does, delete refuses folders; failures leave an error text.
TEST(PlatformFileSystem, CopyMoveDelete) {
    cvtest::TempDir temp;
    const std::string a = temp.WriteFile("a.txt", "aaa");
    const std::string b = temp.WriteFile("b.txt", "bbb");
    EXPECT_TRUE(platform::CopyFile(a, b));
    EXPECT_EQ(temp.ReadFile("b.txt"), "aaa");
    EXPECT_FALSE(platform::MoveFile(b, a));
    EXPECT_FALSE(platform::LastErrorText().empty());
    EXPECT_TRUE(platform::MoveFile(b, temp.Path() + "/c.txt"));
    EXPECT_FALSE(platform::PathExists(b));
    EXPECT_FALSE(platform::DeleteFile(temp.Path()));
    EXPECT_TRUE(platform::DeleteFile(a));
    EXPECT_FALSE(platform::DeleteFile(a));

    platform::File file;
    EXPECT_FALSE(file.Open(temp.Path(), platform::FileOpenMode::Read)); // a folder
    EXPECT_FALSE(file.Open(a, platform::FileOpenMode::Read));           // gone
    ASSERT_TRUE(file.Open(temp.Path() + "/c.txt", platform::FileOpenMode::Append));
    EXPECT_EQ(file.GetSize(), 3);
    EXPECT_EQ(file.Seek(0, 2), 3);
    EXPECT_EQ(file.Write("d", 1), 1);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(temp.ReadFile("c.txt"), "aaad");

    std::vector<platform::FolderEntry> entries;
    EXPECT_FALSE(platform::ListFolder(temp.Path() + "/none", entries));
    EXPECT_TRUE(platform::MakeFolder(temp.Path() + "/sub"));
    EXPECT_TRUE(platform::MakeFolder(temp.Path() + "/sub"));
    EXPECT_TRUE(platform::ListFolder(temp.Path(), entries));
    EXPECT_EQ(entries.size(), 2u);
}

// Every missing folder along the path is made; an existing one is fine; a file in the way fails.
TEST(PlatformFileSystem, MakeFolderPath) {
    cvtest::TempDir temp;
    const std::string deep = temp.Path() + "/a/b/c";
    EXPECT_TRUE(platform::MakeFolderPath(deep));
    EXPECT_TRUE(platform::IsFolder(deep));
    EXPECT_TRUE(platform::MakeFolderPath(deep + "/"));
    temp.WriteFile("file", "x");
    EXPECT_FALSE(platform::MakeFolderPath(temp.Path() + "/file/below"));
    EXPECT_FALSE(platform::MakeFolderPath(temp.Path() + "/file"));
}
