// Operating-system files and folders: case-insensitive path resolution, reads, copy, move and delete.
#include "platform/FileSystem.h"
#include "tests/support/InodeFlags.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

namespace {

// A folder on another file system than the temporary folders (the memory file system), whose entries can
// be made but not removed while it lives (append-only); empty when the machine offers no such folder.
class AppendOnlyFolderElsewhere {
public:
    explicit AppendOnlyFolderElsewhere(const std::string& besides) {
        struct stat here = {};
        struct stat there = {};
        if (::stat(besides.c_str(), &here) != 0 || ::stat(kMemoryFolder, &there) != 0 ||
            here.st_dev == there.st_dev)
            return;
        std::string pattern = std::string(kMemoryFolder) + "/cvtest-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        mPath = pattern;
    }
    ~AppendOnlyFolderElsewhere() {
        SetAppendOnly(false);
        if (!mPath.empty())
            std::filesystem::remove_all(mPath);
    }
    AppendOnlyFolderElsewhere(const AppendOnlyFolderElsewhere&) = delete;
    AppendOnlyFolderElsewhere& operator=(const AppendOnlyFolderElsewhere&) = delete;

    const std::string& Path() const { return mPath; }
    bool SetAppendOnly(bool on) { return !mPath.empty() && cvtest::SetInodeFlag(mPath, FS_APPEND_FL, on); }

private:
    static constexpr const char* kMemoryFolder = "/dev/shm";
    std::string mPath;
};

} // namespace

// A move to another file system copies the file and then removes the source. When the source cannot be
// removed, the move fails as a whole: the copy goes again and the source stays.
TEST(PlatformFileSystem, MoveThatCannotRemoveItsSourceLeavesNoCopy) {
    cvtest::TempDir temp;
    AppendOnlyFolderElsewhere elsewhere(temp.Path());
    if (elsewhere.Path().empty())
        GTEST_SKIP() << "no folder on another file system";
    const std::string source = elsewhere.Path() + "/save.dat";
    { std::ofstream(source, std::ios::binary) << "precious"; }
    if (!elsewhere.SetAppendOnly(true))
        GTEST_SKIP() << "folders cannot be made append-only here";
    const std::string target = temp.Path() + "/moved.dat";
    EXPECT_FALSE(platform::MoveFile(source, target));
    EXPECT_FALSE(platform::LastErrorText().empty());
    EXPECT_FALSE(platform::PathExists(target));
    EXPECT_TRUE(platform::PathExists(source));
    ASSERT_TRUE(elsewhere.SetAppendOnly(false));
    EXPECT_TRUE(platform::MoveFile(source, target));
    EXPECT_EQ(temp.ReadFile("moved.dat"), "precious");
    EXPECT_FALSE(platform::PathExists(source));
}

// A copy onto a writable file of a folder that takes no new file (here an immutable one; a folder the
// process may not write is the same) cannot be made beside it: the file is written in place, as a copy
// onto an existing file always could be. A new file there stays refused, and nothing is left behind.
TEST(PlatformFileSystem, CopyOntoAFileOfAFolderThatTakesNoNewFiles) {
    cvtest::TempDir temp;
    const std::string source = temp.WriteFile("new.dat", "the new save");
    ASSERT_TRUE(std::filesystem::create_directory(temp.Path() + "/locked"));
    const std::string target = temp.WriteFile("locked/save.dat", "old");
    {
        const cvtest::ImmutableEntry locked(temp.Path() + "/locked");
        if (!locked.IsSet())
            GTEST_SKIP() << "folders cannot be made immutable here";
        EXPECT_TRUE(platform::CopyFile(source, target)) << platform::LastErrorText();
        EXPECT_FALSE(platform::CopyFile(source, temp.Path() + "/locked/fresh.dat"));
        EXPECT_FALSE(platform::LastErrorText().empty());
    }
    EXPECT_EQ(temp.ReadFile("locked/save.dat"), "the new save");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path() + "/locked"), {}), 1);
}

// Opening to read asks the size only when it is wanted, and that query refuses a folder; without it a
// folder opens and fails at its first read. A missing file says so (its case twin may be looked for); one
// in the way does not. Positioned reads stop at the end of the file and leave the position alone.
TEST(PlatformFileSystem, OpenToReadAndReadAt) {
    cvtest::TempDir temp;
    const std::string ten = temp.WriteFile("ten.bin", "0123456789");
    struct Case {
        std::string path;
        bool wantSize;
        bool opens;
        bool missing;
        int64_t size;
    };
    const Case cases[] = {
        {ten, true, true, false, 10},
        {ten, false, true, false, 0},
        {temp.Path(), true, false, false, 0},
        {temp.Path(), false, true, false, 0},
        {temp.Path() + "/none.bin", true, false, true, 0},
        {temp.Path() + "/none/ten.bin", false, false, true, 0},
        {ten + "/below", false, false, true, 0},
    };
    for (const Case& c : cases) {
        platform::File file;
        int64_t size = 0;
        EXPECT_EQ(file.OpenToRead(c.path, c.wantSize ? &size : nullptr), c.opens) << c.path;
        if (!c.opens) {
            EXPECT_EQ(platform::LastErrorIsMissing(), c.missing) << c.path;
        }
        EXPECT_EQ(size, c.size) << c.path;
    }

    platform::File folder;
    ASSERT_TRUE(folder.OpenToRead(temp.Path(), nullptr));
    char bytes[16] = {};
    EXPECT_EQ(folder.ReadAt(bytes, 4, 0), -1);

    platform::File file;
    ASSERT_TRUE(file.OpenToRead(ten, nullptr));
    EXPECT_EQ(file.ReadAt(bytes, 3, 4), 3);
    EXPECT_EQ(std::string(bytes, 3), "456");
    EXPECT_EQ(file.ReadAt(bytes, 16, 8), 2);
    EXPECT_EQ(std::string(bytes, 2), "89");
    EXPECT_EQ(file.ReadAt(bytes, 4, 20), 0);
    EXPECT_EQ(file.Read(bytes, 2), 2);
    EXPECT_EQ(std::string(bytes, 2), "01");

    // Names alone: the folder's files and folders alike, without "." and "..".
    std::vector<std::string> names;
    EXPECT_FALSE(platform::ListFolderNames(temp.Path() + "/none", names));
    EXPECT_TRUE(platform::MakeFolder(temp.Path() + "/Sub"));
    EXPECT_TRUE(platform::ListFolderNames(temp.Path(), names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Sub", "ten.bin"}));
}

// A read that asks one byte past what it wants tells in the same call where the file ends: the count
// wanted when it ends right there, one more when it goes on, fewer when it ends before; a folder fails.
// The size seen by a look at a path is a plain file's only, and the size asked of an open file refuses a
// folder, as OpenToRead's own query does.
TEST(PlatformFileSystem, ReadAtProbingEndAndSizes) {
    cvtest::TempDir temp;
    const std::string ten = temp.WriteFile("ten.bin", "0123456789");
    struct Case {
        int64_t count;
        int64_t offset;
        int64_t result;
        const char* bytes;
    };
    const Case cases[] = {
        {10, 0, 10, "0123456789"},
        {6, 4, 6, "456789"},
        {4, 0, 5, "0123"},
        {8, 4, 6, "456789"},
        {0, 10, 0, ""},
        {0, 9, 1, ""},
        {3, 20, 0, ""},
        // The system would move no more than this in one call, so the probing byte could never show.
        {platform::File::kLargestSingleRead, 0, -1, ""},
    };
    platform::File file;
    ASSERT_TRUE(file.OpenToRead(ten, nullptr));
    for (const Case& c : cases) {
        char bytes[16] = {};
        const int64_t r = file.ReadAtProbingEnd(bytes, c.count, c.offset);
        EXPECT_EQ(r, c.result) << c.count << " at " << c.offset;
        EXPECT_EQ(std::string(bytes), c.bytes) << c.count << " at " << c.offset;
    }
    int64_t size = 0;
    EXPECT_TRUE(file.GetSizeToRead(size));
    EXPECT_EQ(size, 10);

    platform::File folder;
    ASSERT_TRUE(folder.OpenToRead(temp.Path(), nullptr));
    char byte = 0;
    EXPECT_EQ(folder.ReadAtProbingEnd(&byte, 0, 0), -1);
    EXPECT_FALSE(folder.GetSizeToRead(size));
    EXPECT_EQ(platform::File().ReadAtProbingEnd(&byte, 0, 0), -1);

    int64_t seen = 0;
    EXPECT_TRUE(platform::PathExists(ten, &seen));
    EXPECT_EQ(seen, 10);
    EXPECT_TRUE(platform::PathExists(temp.Path(), &seen));
    EXPECT_EQ(seen, -1);
    seen = 7;
    EXPECT_FALSE(platform::PathExists(temp.Path() + "/none.bin", &seen));
    EXPECT_EQ(seen, 7);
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
