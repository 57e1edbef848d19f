// Symbolic links inside a mounted folder: one that leads out of the folder is refused by every use of a
// name (open, write, delete, copy, enumeration, scanning), one that stays inside keeps working, and a
// folder mounted through a link of its own is its target.
#include "filesys/DirectoryWin32.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "tests/filesys/DirectoryReading.h"
#include "tests/support/TempDir.h"

#include "foundation/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// game/ holds a file, a sub-folder and links; outside/ lies beside it, gameLink/ leads to game/.
struct LinkedGame {
    cvtest::TempDir mTemp;
    LinkedGame() {
        const std::pair<const char*, const char*> files[] = {{"game/inside.txt", "in"},
                                                             {"game/sub/in.txt", "sub"},
                                                             {"outside/secret.txt", "secret"},
                                                             {"outside/dir/x.txt", "x"}};
        for (const auto& [name, text] : files)
            mTemp.WriteFile(name, text);
        const std::string root = mTemp.Path() + "/";
        // Link -> target; a target starting with '/' lies below the temporary folder, others are relative.
        const std::pair<const char*, const char*> links[] = {{"game/fileLink", "/outside/secret.txt"},
                                                             {"game/dirLink", "../outside/dir"},
                                                             {"game/dangling", "/outside/new.txt"},
                                                             {"game/goodLink", "inside.txt"},
                                                             {"game/goodDir", "/game/sub"},
                                                             {"gameLink", "/game"},
                                                             {"game/loop", "loop"}};
        for (const auto& [link, target] : links)
            fs::create_symlink(target[0] == '/' ? mTemp.Path() + target : std::string(target), root + link);
    }
    String Game() const { return String(mTemp.Path()) + "/game/"; }
    std::string Outside(const char* name) const { return mTemp.ReadFile(std::string("outside/") + name); }
};

bool Lists(const std::vector<String>& names, const char* name) {
    return std::find_if(names.begin(), names.end(), [name](const String& n) {
               return n == name || n.find(String("/") + name + "/") != String::npos;
           }) != names.end();
}

bool WriteText(FileSys_Directory& dir, const String& name, const char* text) {
    FileInterface* f = dir.OpenFile(name, eFileWrite);
    if (!f)
        return false;
    f->Write(text, static_cast<int32_t>(std::strlen(text)));
    dir.CloseFile(f);
    return true;
}

} // namespace

// Every way of using a name refuses one that a link carries out of the folder, with a "FileSystem"
// line, and changes nothing outside: a link to a file, one to a folder, one to a file not there yet, and
// one that leads only to itself. (A directory opens a name's file part in its own folder; names with a
// folder part are opened through the front end below.)
TEST(DirectorySymbolicLinks, LinksLeadingOutsideAreRefused) {
    LinkedGame g;
    DirectoryWin32 dir(g.Game(), false);
    for (const char* name : {"fileLink", "FILELINK", "dangling", "loop", "dirLink/x.txt"}) {
        // The directory opens a name without a folder part itself, not a file part of it.
        const bool opened = std::strchr(name, '/') == nullptr;
        ConsoleBase::Get().Clear();
        EXPECT_FALSE(dir.ExistFile(name)) << name;
        EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, "FileSystem") << name;
        if (opened) {
            EXPECT_EQ(cvtest::ReadAll(dir, name), "<cannot open>") << name;
            EXPECT_EQ(dir.OpenFile(name, eFileAppend), nullptr) << name;
            EXPECT_FALSE(WriteText(dir, name, "overwritten")) << name;
        }
        EXPECT_FALSE(dir.DeleteFile(name)) << name;
        EXPECT_FALSE(dir.CopyFile("inside.txt", name, nullptr)) << name;
        EXPECT_FALSE(dir.CopyFile(name, "copied.txt", nullptr)) << name;
        EXPECT_EQ(dir.GetPermissions(name), 0) << name;
        uint64_t times[2] = {};
        EXPECT_FALSE(dir.GetFileTimes(name, times)) << name;
    }
    EXPECT_EQ(dir.CreateSubdirectory("dirLink/made"), nullptr);
    EXPECT_EQ(g.Outside("secret.txt"), "secret");
    EXPECT_EQ(g.Outside("dir/x.txt"), "x");
    EXPECT_FALSE(fs::exists(g.mTemp.Path() + "/outside/new.txt"));
    EXPECT_FALSE(fs::exists(g.mTemp.Path() + "/outside/dir/made"));
    EXPECT_FALSE(fs::exists(g.mTemp.Path() + "/game/copied.txt"));
}

// A sub-folder mounted while it was a folder and replaced by a link to one outside afterwards opens,
// writes and deletes nothing there: its names are checked against the outermost folder, not itself.
TEST(DirectorySymbolicLinks, SubFolderTurnedIntoALinkIsRefused) {
    LinkedGame g;
    g.mTemp.WriteFile("game/swap/x.txt", "mine");
    DirectoryWin32 dir(g.Game(), true);
    FileSys_Directory* const swap = dir.GetDirectoryByName("swap");
    ASSERT_NE(swap, nullptr);
    EXPECT_EQ(cvtest::ReadAll(*swap, "x.txt"), "mine");
    fs::remove_all(g.mTemp.Path() + "/game/swap");
    fs::create_symlink(g.mTemp.Path() + "/outside/dir", g.mTemp.Path() + "/game/swap");

    EXPECT_FALSE(swap->ExistFile("x.txt"));
    EXPECT_EQ(cvtest::ReadAll(*swap, "x.txt"), "<cannot open>");
    EXPECT_FALSE(WriteText(*swap, "x.txt", "overwritten"));
    EXPECT_FALSE(WriteText(*swap, "new.txt", "new"));
    EXPECT_FALSE(swap->DeleteFile("x.txt"));
    EXPECT_TRUE(cvtest::FindAll(*swap, "*.*", false).empty());
    EXPECT_EQ(g.Outside("dir/x.txt"), "x");
    EXPECT_FALSE(fs::exists(g.mTemp.Path() + "/outside/dir/new.txt"));
}

// Enumeration and scanning leave out what leads outside and keep the links that stay inside; the linked
// folder's own files are not listed either.
TEST(DirectorySymbolicLinks, EnumerationAndScanningStayInside) {
    LinkedGame g;
    DirectoryWin32 dir(g.Game(), true);
    const std::vector<String> files = cvtest::FindAll(dir, "*.*", false);
    EXPECT_TRUE(Lists(files, "inside.txt"));
    EXPECT_TRUE(Lists(files, "goodLink"));
    EXPECT_FALSE(Lists(files, "fileLink"));
    EXPECT_FALSE(Lists(files, "dangling"));
    const std::vector<String> folders = cvtest::FindAll(dir, "*.*", true);
    EXPECT_TRUE(Lists(folders, "sub"));
    EXPECT_TRUE(Lists(folders, "goodDir"));
    EXPECT_FALSE(Lists(folders, "dirLink"));
    EXPECT_TRUE(cvtest::FindAll(dir, "dirLink/*.*", false).empty());

    EXPECT_NE(dir.GetDirectoryByName("goodDir"), nullptr);
    EXPECT_EQ(dir.GetDirectoryByName("dirLink"), nullptr);
    EXPECT_EQ(dir.GetChildCount(), 2);
}

// A wildcard existence check counts only names that stay inside, as the listing does: a link leading out
// (to a file, a folder or nothing) matches nothing; one leading inside, and a plain file, still match.
TEST(DirectorySymbolicLinks, WildcardExistenceStaysInside) {
    LinkedGame g;
    DirectoryWin32 dir(g.Game(), false);
    const std::pair<const char*, bool> cases[] = {
        {"fileLink*", false}, {"dirLink*", false}, {"dangl*", false},
        {"goodLink*", true},  {"inside*", true},   {"*.txt", true},
    };
    for (const auto& [pattern, found] : cases)
        EXPECT_EQ(dir.ExistFile(pattern), found) << pattern;
}

// Links that stay inside work like the names they point at; a folder mounted through a link of its own
// is the folder it leads to, whose files open, are written and deleted as usual.
TEST(DirectorySymbolicLinks, LinksInsideAndLinkedMountsWork) {
    LinkedGame g;
    DirectoryWin32 dir(g.Game(), true);
    EXPECT_EQ(cvtest::ReadAll(dir, "goodLink"), "in");
    EXPECT_TRUE(dir.ExistFile("goodDir/in.txt"));
    FileSys_Directory* const linkedChild = dir.GetDirectoryByName("goodDir");
    ASSERT_NE(linkedChild, nullptr);
    EXPECT_EQ(cvtest::ReadAll(*linkedChild, "in.txt"), "sub");
    EXPECT_TRUE(WriteText(*linkedChild, "made.txt", "made"));
    EXPECT_EQ(g.mTemp.ReadFile("game/sub/made.txt"), "made");
    EXPECT_TRUE(linkedChild->DeleteFile("made.txt"));
    EXPECT_FALSE(fs::exists(g.mTemp.Path() + "/game/sub/made.txt"));

    DirectoryWin32 linked(String(g.mTemp.Path()) + "/gameLink/", true);
    EXPECT_EQ(cvtest::ReadAll(linked, "inside.txt"), "in");
    EXPECT_TRUE(linked.ExistFile("sub/in.txt"));
    FileSys_Directory* const sub = linked.GetDirectoryByName("sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(cvtest::ReadAll(*sub, "in.txt"), "sub");
    EXPECT_TRUE(WriteText(linked, "written.txt", "w"));
    EXPECT_EQ(g.mTemp.ReadFile("game/written.txt"), "w");
    EXPECT_TRUE(linked.DeleteFile("written.txt"));
    EXPECT_EQ(cvtest::ReadAll(linked, "fileLink"), "<cannot open>");
}

// The front end refuses the names too, reading and writing, and reads on through the other folders.
TEST(DirectorySymbolicLinks, FileSystemRefusesLinksLeadingOutside) {
    LinkedGame g;
    FileSysBase files(FileSysBase::WorkerMode::Manual);
    DirectoryWin32* const dir = new DirectoryWin32(g.Game(), true);
    files.AddDirectory(dir, false);
    files.SetLocation(FileSysBase::eLocation_Pack, dir);
    EXPECT_FALSE(files.ExistFile("fileLink"));
    EXPECT_EQ(files.OpenFile("dirLink/x.txt", eFileRead, FileSysBase::eSource_Any), nullptr);
    EXPECT_EQ(files.OpenFile("fileLink", eFileWrite, FileSysBase::eSource_Any), nullptr);
    EXPECT_FALSE(files.DeleteFile("fileLink"));
    EXPECT_EQ(g.Outside("secret.txt"), "secret");
    for (const char* name : {"goodLink", "goodDir/in.txt"}) {
        FileInterface* const inside = files.OpenFile(name, eFileRead, FileSysBase::eSource_Any);
        EXPECT_NE(inside, nullptr) << name;
        files.CloseFile(inside);
    }
    files.Shutdown();
    delete dir;
}
