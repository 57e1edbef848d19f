// Folder directories on a real temporary folder: enumeration, lookups, copy, move, delete, mounting.
#include "filesys/DirectoryWin32.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "platform/FileSystem.h"
#include "tests/filesys/DirectoryReading.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include "foundation/String.h"
#include "foundation/Map.h"
#include "foundation/Set.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using cvtest::FindAll;
using cvtest::ReadAll;

struct GameFolder {
    cvtest::TempDir mTemp;
    GameFolder() {
        mTemp.WriteFile("Boot.lua", "boot");
        mTemp.WriteFile("Data.LUA", "data");
        mTemp.WriteFile("readme", "text");
        mTemp.WriteFile(".hidden", "h");
        mTemp.WriteFile("Sub/inner.lua", "inner");
        mTemp.WriteFile(".git/config", "x");
        mTemp.WriteFile("aSub/deep/leaf.txt", "leaf");
    }
    String Path() const { return String(mTemp.Path()) + "/"; }
};

} // namespace

// Patterns follow the folder rules: "*.*" takes names without a dot, folders never come back from
// the file enumeration, hidden folders never from the folder enumeration. Order is stable.
TEST(DirectoryWin32, Enumeration) {
    GameFolder g;
    DirectoryWin32 dir(g.Path(), false);
    struct Case {
        const char* pattern;
        bool folders;
        std::vector<String> expect;
    };
    const Case cases[] = {
        {"*.*", false, {".hidden", "Boot.lua", "Data.LUA", "readme"}},
        {"*.lua", false, {"Boot.lua", "Data.LUA"}},
        {"?eadme", false, {"readme"}},
        {"B??t.*", false, {"Boot.lua"}},
        {"*.none", false, {}},
        {"*.*", true, {g.Path() + "aSub/", g.Path() + "Sub/"}},
        {"SUB", true, {g.Path() + "Sub/"}},
        {"Sub/*.lua", false, {"inner.lua"}},
        {"asub/*.*", true, {g.Path() + "asub/deep/"}}, // under the searched folder, not bare
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindAll(dir, c.pattern, c.folders), c.expect) << c.pattern;
}

// Linux folders are case-sensitive; the engine's names are not. Every component is resolved
// against the disk, the folder's own path included.
TEST(DirectoryWin32, CaseInsensitiveLookups) {
    GameFolder g;
    String shouting = String(g.mTemp.Path());
    for (char& ch : shouting)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    DirectoryWin32 dir(shouting, false);
    struct Case {
        const char* name;
        bool exists;
        const char* content;
    };
    const Case cases[] = {
        {"boot.lua", true, "boot"},       {"BOOT.LUA", true, "boot"},        {"data.lua", true, "data"},
        {"sub/INNER.lua", true, nullptr}, {"SUB\\Inner.LUA", true, nullptr}, {"missing.lua", false, nullptr},
        {"*.LUA", true, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dir.ExistFile(c.name), c.exists) << c.name;
        if (c.content) {
            EXPECT_EQ(ReadAll(dir, c.name), c.content) << c.name;
        }
    }
    // The folder part of an opened name is dropped: the file comes from the folder itself.
    EXPECT_EQ(ReadAll(dir, "Sub\\boot.lua"), "boot");
    EXPECT_EQ(ReadAll(dir, "Sub\\inner.lua"), "<cannot open>");

    DirectoryWin32 sub(g.Path() + "SUB", false);
    EXPECT_TRUE(sub.IsValid());
    EXPECT_EQ(ReadAll(sub, "Inner.Lua"), "inner");
}

// Copy replaces its target; move refuses to; delete removes; every failure says why on the console.
TEST(DirectoryWin32, CopyMoveDelete) {
    cvtest::TempDir temp;
    temp.WriteFile("a.txt", "first");
    temp.WriteFile("b.txt", "second");
    temp.WriteFile("other/keep.txt", "keep");
    DirectoryWin32 dir(String(temp.Path()), true);
    FileSys_Directory* other = dir.GetDirectoryByName("other");
    ASSERT_NE(other, nullptr);

    EXPECT_TRUE(dir.CopyFile("A.TXT", "b.txt", nullptr));
    EXPECT_EQ(temp.ReadFile("b.txt"), "first");
    EXPECT_TRUE(dir.CopyFile("a.txt", "copied.txt", other));
    EXPECT_EQ(temp.ReadFile("other/copied.txt"), "first");

    ConsoleBase::Get().Clear();
    EXPECT_FALSE(dir.MoveFile("b.txt", "a.txt", nullptr));
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, "FileSystem");
    EXPECT_EQ(temp.ReadFile("a.txt"), "first");
    EXPECT_EQ(temp.ReadFile("b.txt"), "first");
    EXPECT_TRUE(dir.MoveFile("b.txt", "moved.txt", other));
    EXPECT_FALSE(dir.ExistFile("b.txt"));
    EXPECT_TRUE(other->ExistFile("moved.txt"));

    EXPECT_TRUE(dir.DeleteFile("a.txt"));
    EXPECT_FALSE(dir.ExistFile("a.txt"));
    ConsoleBase::Get().Clear();
    EXPECT_FALSE(dir.DeleteFile("a.txt"));
    const ConsoleLineRecord line = ConsoleBase::Get().GetLastLine();
    EXPECT_EQ(line.mChannel, "FileSystem");
    EXPECT_EQ(line.mLevel, eConsoleError);
    EXPECT_NE(line.mText.find("a.txt"), String::npos);
    EXPECT_FALSE(dir.CopyFile("gone.txt", "x.txt", nullptr));
}

// A copy onto the file itself, by its own name or another spelling of it, is refused and keeps the
// bytes: the copy would otherwise empty its target, which is its source, and call that success.
TEST(DirectoryWin32, CopyOntoItselfKeepsTheFile) {
    cvtest::TempDir temp;
    temp.WriteFile("save.dat", "precious");
    temp.WriteFile("other/keep.txt", "keep");
    DirectoryWin32 dir(String(temp.Path()), true);
    FileSys_Directory* other = dir.GetDirectoryByName("other");
    ASSERT_NE(other, nullptr);
    for (const char* name : {"save.dat", "SAVE.DAT"}) {
        ConsoleBase::Get().Clear();
        EXPECT_FALSE(dir.CopyFile("save.dat", name, nullptr)) << name;
        EXPECT_EQ(temp.ReadFile("save.dat"), "precious") << name;
        EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, "FileSystem") << name;
    }
    EXPECT_FALSE(other->CopyFile("keep.txt", "keep.txt", nullptr));
    EXPECT_EQ(temp.ReadFile("other/keep.txt"), "keep");
    // Into another folder, or under another name, it still copies.
    EXPECT_TRUE(dir.CopyFile("save.dat", "keep.txt", other));
    EXPECT_EQ(temp.ReadFile("other/keep.txt"), "precious");
    EXPECT_TRUE(dir.CopyFile("save.dat", "save2.dat", nullptr));
    EXPECT_EQ(temp.ReadFile("save2.dat"), "precious");
}

// A copy that cannot be written whole (here the process may write no file past 2 KB, as on a full
// disk) fails and leaves its target as it was, with no partial file beside it; so does a copy onto a
// read-only target. A copy through a link inside the folder replaces the file the link leads to.
TEST(DirectoryWin32, FailedCopyKeepsTheTarget) {
    cvtest::TempDir temp;
    const std::string big(4096, 'n');
    temp.WriteFile("new.dat", big);
    temp.WriteFile("save.dat", "old save");
    temp.WriteFile("locked.dat", "locked");
    DirectoryWin32 dir(String(temp.Path()), false);

    bool copied = true, copiedNew = true;
    {
        const cvtest::FileSizeLimit limit(2048);
        ASSERT_TRUE(limit.IsSet());
        copied = dir.CopyFile("new.dat", "save.dat", nullptr);
        copiedNew = dir.CopyFile("new.dat", "fresh.dat", nullptr);
    }
    EXPECT_FALSE(copied);
    EXPECT_TRUE(temp.ReadFile("save.dat") == "old save");
    EXPECT_FALSE(copiedNew);
    EXPECT_FALSE(dir.ExistFile("fresh.dat"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 3);

    ASSERT_TRUE(platform::SetWritable(temp.Path() + "/locked.dat", false));
    EXPECT_FALSE(dir.CopyFile("save.dat", "locked.dat", nullptr));
    EXPECT_TRUE(temp.ReadFile("locked.dat") == "locked");
    platform::SetWritable(temp.Path() + "/locked.dat", true);

    std::filesystem::create_symlink(temp.Path() + "/save.dat", temp.Path() + "/link.dat");
    EXPECT_TRUE(dir.CopyFile("new.dat", "link.dat", nullptr));
    EXPECT_TRUE(std::filesystem::is_symlink(temp.Path() + "/link.dat"));
    EXPECT_TRUE(temp.ReadFile("save.dat") == big);
}

// Read-only and writable round-trip, and file times come from the disk.
TEST(DirectoryWin32, PermissionsAndTimes) {
    cvtest::TempDir temp;
    temp.WriteFile("save.dat", "x");
    DirectoryWin32 dir(String(temp.Path()), false);
    EXPECT_EQ(dir.GetPermissions("save.dat"), 3);
    EXPECT_TRUE(dir.SetPermissions("SAVE.DAT", 2));
    EXPECT_EQ(dir.GetPermissions("save.dat"), 2);
    EXPECT_TRUE(dir.SetPermissions("save.dat", 1));
    EXPECT_EQ(dir.GetPermissions("save.dat"), 3);
    EXPECT_EQ(dir.GetPermissions("missing"), 0);

    uint64_t times[2] = {0, 0};
    EXPECT_TRUE(dir.GetFileTimes("save.dat", times));
    // After 2020-01-01 in file-time units: a wrong epoch or unit shows up here.
    EXPECT_GT(times[0], 132223104000000000ull);
    EXPECT_GT(times[1], 132223104000000000ull);
    EXPECT_FALSE(dir.GetFileTimes("missing", times));
}

// Names from data cannot reach outside the folder; the refusal is a console line (its names with '/'), not
// a crash.
TEST(DirectoryWin32, RefusesEscapingNames) {
    cvtest::TempDir temp;
    temp.WriteFile("game/inside.txt", "in");
    temp.WriteFile("secret.txt", "s");
    DirectoryWin32 dir(String(temp.Path()) + "/game", false);
    const String names[] = {"../secret.txt",  "..\\secret.txt",     "/etc/passwd",
                            "C:\\windows\\x", "a/../../secret.txt", String("inside.txt\0.bak", 15)};
    for (const String& name : names) {
        ConsoleBase::Get().Clear();
        EXPECT_FALSE(dir.ExistFile(name)) << name;
        const ConsoleLineRecord refusal = ConsoleBase::Get().GetLastLine();
        EXPECT_EQ(refusal.mChannel, "FileSystem") << name;
        // File names show '/' between folders on the console, whatever separator the name used.
        EXPECT_EQ(refusal.mText.find('\\'), std::string::npos) << refusal.mText;
        EXPECT_FALSE(dir.DeleteFile(name)) << name;
        EXPECT_FALSE(dir.CopyFile("inside.txt", name, nullptr)) << name;
        EXPECT_EQ(dir.GetPermissions(name), 0) << name;
    }
    EXPECT_EQ(temp.ReadFile("secret.txt"), "s");
    // An absolute name inside the folder is fine.
    EXPECT_TRUE(dir.ExistFile(String(temp.Path()) + "/game/inside.txt"));
}

// Missing folders and unreadable files fail cleanly.
TEST(DirectoryWin32, BadInput) {
    cvtest::TempDir temp;
    temp.WriteFile("folder/x.txt", "x");
    DirectoryWin32 missing(String(temp.Path()) + "/nowhere", true);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.FindFirst("*.*"), "");
    EXPECT_EQ(missing.FindFirstDirectory("*.*"), "");
    EXPECT_EQ(missing.OpenFile("x.txt", eFileRead), nullptr);
    EXPECT_EQ(missing.GetChildCount(), 0);

    DirectoryWin32 dir(String(temp.Path()), false);
    ConsoleBase::Get().Clear();
    EXPECT_EQ(dir.OpenFile("folder", eFileRead), nullptr); // a folder is not a file
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, "FileSystem");
    EXPECT_EQ(dir.OpenFile("", eFileRead), nullptr);
    EXPECT_EQ(dir.OpenFile("x.txt", 3), nullptr); // no such mode
    FileInterface* fresh = dir.OpenFile("new.txt", eFileAppend);
    EXPECT_NE(fresh, nullptr);
    dir.CloseFile(fresh);
}

// Opening for append creates a missing file and starts at its end; write mode empties a file.
TEST(DirectoryWin32, OpenModes) {
    cvtest::TempDir temp;
    temp.WriteFile("log.txt", "abc");
    DirectoryWin32 dir(String(temp.Path()), false);
    struct Case {
        const char* name;
        int mode;
        int32_t position;
        const char* write;
        const char* after;
    };
    const Case cases[] = {
        {"log.txt", eFileAppend, 3, "de", "abcde"},
        {"LOG.TXT", eFileWrite, 0, "x", "x"},
        {"fresh.txt", eFileAppend, 0, "y", "y"},
        {"fresh2.txt", eFileWrite, 0, "z", "z"},
    };
    for (const Case& c : cases) {
        FileInterface* f = dir.OpenFile(c.name, c.mode);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->GetPosition(), c.position) << c.name;
        EXPECT_TRUE(f->IsWritable());
        f->Write(c.write, static_cast<int32_t>(std::strlen(c.write)));
        dir.CloseFile(f);
        EXPECT_EQ(ReadAll(dir, c.name), c.after) << c.name;
    }
    EXPECT_EQ(dir.OpenFile("absent.txt", eFileRead), nullptr);
}

// Scanning builds the folder tree with children in lower-cased name order; lookups by name
// accept a bare folder name in any case or a whole path.
TEST(DirectoryWin32, ScanAndNames) {
    cvtest::TempDir temp;
    temp.WriteFile("b/x", "");
    temp.WriteFile("A/y", "");
    temp.WriteFile("c/Deep/z", "");
    temp.WriteFile(".hid/w", "");
    const String root = String(temp.Path()) + "/";
    DirectoryWin32 dir(root, true);
    ASSERT_EQ(dir.GetChildCount(), 3);
    EXPECT_EQ(dir.GetChild(0)->GetPath(), root + "A/");
    EXPECT_EQ(dir.GetChild(1)->GetPath(), root + "b/");
    EXPECT_EQ(dir.GetChild(2)->GetPath(), root + "c/");
    EXPECT_EQ(dir.GetChild(2)->GetChildCount(), 1);

    struct Case {
        String name;
        String found;
    };
    const Case cases[] = {
        {"deep", root + "c/Deep/"},
        {"DEEP", root + "c/Deep/"},
        {"a", root + "A/"},
        {root + "C/deep/", root + "c/Deep/"},
        {root + "c\\deep", root + "c/Deep/"},
        {"c/deep", ""},
        {"", ""},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        FileSys_Directory* found = dir.GetDirectoryByName(c.name);
        EXPECT_EQ(found ? found->GetPath() : String(), c.found) << c.name;
    }

    FileSys_Directory* made = dir.CreateSubdirectory("New");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory((root + "New").StdString()));
    EXPECT_EQ(dir.CreateSubdirectory("New"), made);
    EXPECT_EQ(dir.CreateSubdirectory("../out"), nullptr);
}

// On a case-sensitive disk a case twin of the folder, or of one of its parents, is another folder. An
// absolute name spelt like a twin passes the folder's case-blind prefix test, so everything done with it
// must still happen inside the mounted folder: nothing listed, changed, made or removed in the twins.
TEST(DirectoryWin32, CaseTwinsStayOutside) {
    cvtest::TempDir temp;
    const String t(temp.Path());
    temp.WriteFile("top/root/inside.txt", "in");
    temp.WriteFile("top/ROOT/inside.txt", "twin");
    temp.WriteFile("top/ROOT/only-twin.txt", "twin");
    temp.WriteFile("TOP/root/inside.txt", "parent twin");
    temp.WriteFile("TOP/root/only-twin.txt", "parent twin");
    DirectoryWin32 dir(t + "/top/root/", false);
    for (const String& twin : {t + "/top/ROOT/", t + "/TOP/root/"}) {
        EXPECT_TRUE(dir.ExistFile(twin + "inside.txt")) << twin;
        EXPECT_FALSE(dir.ExistFile(twin + "only-twin.txt")) << twin;
        EXPECT_EQ(FindAll(dir, twin + "*.txt", false), std::vector<String>{"inside.txt"}) << twin;
        EXPECT_EQ(ReadAll(dir, twin + "inside.txt"), "in") << twin;

        EXPECT_TRUE(dir.SetPermissions(twin + "inside.txt", 2));
        EXPECT_EQ(dir.GetPermissions("inside.txt"), 2) << twin;
        EXPECT_TRUE(dir.SetPermissions(twin + "inside.txt", 1));
        EXPECT_TRUE(dir.CopyFile(twin + "inside.txt", twin + "copy.txt", nullptr)) << twin;
        EXPECT_EQ(temp.ReadFile("top/root/copy.txt"), "in") << twin;
        EXPECT_TRUE(dir.MoveFile(twin + "copy.txt", twin + "moved.txt", nullptr)) << twin;
        EXPECT_TRUE(dir.DeleteFile(twin + "moved.txt")) << twin;
        EXPECT_FALSE(dir.ExistFile("moved.txt")) << twin;
        FileSys_Directory* made = dir.CreateSubdirectory(twin + "made");
        ASSERT_NE(made, nullptr) << twin;
        EXPECT_EQ(made->GetPath(), dir.GetPath() + "made/") << twin;
        EXPECT_TRUE(std::filesystem::is_directory(temp.Path() + "/top/root/made")) << twin;
        delete made;
        std::filesystem::remove(temp.Path() + "/top/root/made");
    }
    for (const char* twin : {"top/ROOT/", "TOP/root/"}) {
        const std::string folder = temp.Path() + "/" + twin;
        EXPECT_EQ(temp.ReadFile(std::string(twin) + "only-twin.txt").empty(), false) << twin;
        for (const char* absent : {"copy.txt", "moved.txt", "made"})
            EXPECT_FALSE(std::filesystem::exists(folder + absent)) << twin << absent;
        const auto perms = std::filesystem::status(folder + "inside.txt").permissions();
        EXPECT_NE(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none) << twin;
    }
    EXPECT_EQ(temp.ReadFile("top/ROOT/inside.txt"), "twin");
    EXPECT_EQ(temp.ReadFile("TOP/root/inside.txt"), "parent twin");
}

// A read-only file is not deleted, as the engine's folders behave everywhere; the refusal names the file
// on the file-system channel. Made writable again, it goes.
TEST(DirectoryWin32, ReadOnlyFileIsNotDeleted) {
    cvtest::TempDir temp;
    temp.WriteFile("save.dat", "keep");
    DirectoryWin32 dir(String(temp.Path()), false);
    ASSERT_TRUE(dir.SetPermissions("save.dat", 2));
    ConsoleBase::Get().Clear();
    EXPECT_FALSE(dir.DeleteFile("save.dat"));
    const ConsoleLineRecord line = ConsoleBase::Get().GetLastLine();
    EXPECT_EQ(line.mChannel, "FileSystem");
    EXPECT_EQ(line.mLevel, eConsoleError);
    EXPECT_NE(line.mText.find("save.dat"), std::string::npos);
    EXPECT_EQ(temp.ReadFile("save.dat"), "keep");
    ASSERT_TRUE(dir.SetPermissions("save.dat", 1));
    EXPECT_TRUE(dir.DeleteFile("save.dat"));
    EXPECT_FALSE(dir.ExistFile("save.dat"));
}

// Clearing drops every child directory and everything in the folder, read-only files and sub-folders
// included, and leaves the folder itself, empty and usable.
TEST(DirectoryWin32, ClearFolder) {
    cvtest::TempDir temp;
    temp.WriteFile("cache/a.bin", "a");
    temp.WriteFile("cache/sub/b.bin", "b");
    temp.WriteFile("cache/.hidden", "h");
    temp.WriteFile("beside.txt", "stays");
    DirectoryWin32 dir(String(temp.Path()) + "/cache", true);
    ASSERT_EQ(dir.GetChildCount(), 1);
    ASSERT_TRUE(dir.SetPermissions("a.bin", 2));
    EXPECT_EQ(dir.FindFirst("*.*"), ".hidden"); // an enumeration left running is ended too
    dir.ClearFolder();
    EXPECT_EQ(dir.GetChildCount(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() + "/cache"));
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path() + "/cache"));
    EXPECT_EQ(dir.FindNext("*.*"), "");
    EXPECT_EQ(temp.ReadFile("beside.txt"), "stays");
    FileInterface* f = dir.OpenFile("fresh.bin", eFileWrite);
    ASSERT_NE(f, nullptr);
    dir.CloseFile(f);
    EXPECT_TRUE(dir.ExistFile("fresh.bin"));
}
