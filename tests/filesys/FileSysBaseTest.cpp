// The file-system front end: search order, location slots, opening by mode, names, checksums.
#include "filesys/AsyncFileRequest.h"
#include "filesys/CVArchive.h"
#include "foundation/Callbacks.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/DirectoryZip.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"
#include "platform/FileSystem.h"
#include "tests/filesys/ArchiveTestSupport.h"
#include "tests/filesys/FakeDirectory.h"
#include "tests/filesys/ZipWriting.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include "foundation/String.h"
#include "foundation/Map.h"
#include "foundation/Set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

String ReadName(FileSysBase& fs, const String& name) {
    FileInterface* f = fs.OpenFile(name, eFileRead, 1);
    if (!f)
        return "<none>";
    String text(static_cast<size_t>(f->GetSize()), '\0');
    f->Read(text.data(), f->GetSize());
    fs.CloseFile(f);
    return text;
}

bool WriteName(FileSysBase& fs, const String& name, const String& text, int mode = eFileWrite) {
    FileInterface* f = fs.OpenFile(name, mode, 1);
    if (!f)
        return false;
    f->Write(text.data(), static_cast<int32_t>(text.size()));
    return fs.ReleaseFile(f) && f == nullptr;
}

// The first `size` bytes of the name by a queued read on a manual worker; "<none>" when nothing was
// queued, "<not done>" when the read was delivered undone.
String ReadQueued(FileSysBase& fs, const String& name, int32_t size) {
    struct Sink {
        String mData = "<not done>";
        void On(const AsyncFileResult& r) {
            if (r.mbDone)
                mData = String(static_cast<const char*>(r.mpBuffer), static_cast<size_t>(r.mSize));
        }
    } sink;
    AsyncFileResult params;
    params.mFileName = name;
    params.mSize = size;
    AsyncFileRequest* request = fs.QueueAsyncRead(params);
    if (!request)
        return "<none>";
    request->AddCallback(NewCallback(&sink, &Sink::On));
    while (fs.RunWorkerStep()) {
    }
    fs.DispatchAsyncResults();
    return sink.mData;
}

// Two game folders that both hold "shared.txt"; the second also holds a sub-folder.
struct TwoFolders {
    cvtest::TempDir mTemp;
    FileSysBase mFs{FileSysBase::WorkerMode::Manual};
    DirectoryWin32* mFirst;
    DirectoryWin32* mSecond;
    TwoFolders() {
        mTemp.WriteFile("one/shared.txt", "one");
        mTemp.WriteFile("one/only1.lua", "1");
        mTemp.WriteFile("two/Shared.txt", "two");
        mTemp.WriteFile("two/only2.lua", "2");
        mTemp.WriteFile("two/sub/deep.lua", "deep");
        mFirst = new DirectoryWin32(String(mTemp.Path()) + "/one", true);
        mSecond = new DirectoryWin32(String(mTemp.Path()) + "/two", true);
        mFs.AddDirectory(mFirst, false);
        mFs.AddDirectory(mSecond, false);
    }
    ~TwoFolders() {
        delete mFirst;
        delete mSecond;
    }
};

// Appends "+" to the name, then a checksum trailer (8 bytes), and checks that both reach `file`, which held
// `before`, while "two/deep.lua" (the folder's own file of that name) keeps "top".
void AppendWithTrailer(TwoFolders& t, const String& name, const char* file, const String& before) {
    EXPECT_TRUE(WriteName(t.mFs, name, "+", eFileAppend)) << name;
    EXPECT_EQ(String(t.mTemp.ReadFile(file)), before + "+") << name;
    EXPECT_TRUE(t.mFs.AppendChecksum(name)) << name;
    EXPECT_TRUE(t.mFs.VerifyChecksum(name)) << name;
    EXPECT_EQ(t.mTemp.ReadFile(file).size(), before.size() + 1 + 8) << name;
    EXPECT_EQ(t.mTemp.ReadFile("two/deep.lua"), "top") << name;
}

} // namespace

// Lookups take the first holder in search order; adding a listed directory again changes nothing.
TEST(FileSysBase, SearchOrder) {
    TwoFolders t;
    EXPECT_EQ(ReadName(t.mFs, "SHARED.TXT"), "one");
    t.mFs.AddDirectory(t.mSecond, true); // already listed: stays second
    t.mFs.AddDirectory(t.mFirst, false);
    EXPECT_EQ(t.mFs.GetDirectory(0), t.mFirst);
    EXPECT_EQ(t.mFs.GetDirectoryCount(), 2);
    EXPECT_EQ(ReadName(t.mFs, "shared.txt"), "one");
    t.mFs.RemoveDirectory(t.mSecond);
    t.mFs.AddDirectory(t.mSecond, true);
    EXPECT_EQ(ReadName(t.mFs, "shared.txt"), "two");

    // A file found below a top directory makes its holder current.
    EXPECT_EQ(ReadName(t.mFs, "deep.lua"), "deep");
    EXPECT_EQ(t.mFs.GetCurrentDirectory(), t.mSecond->GetDirectoryByName("sub"));
    EXPECT_TRUE(t.mFs.ExistFile("only1.lua"));
    EXPECT_FALSE(t.mFs.ExistFile(""));
    EXPECT_FALSE(t.mFs.ExistFile("absent.lua"));

    FileNameSet names;
    t.mFs.GetFilesWithExtension(names, "lua");
    EXPECT_EQ(names, (FileNameSet{"deep.lua", "only1.lua", "only2.lua"}));
    FileNameMap paths;
    t.mFs.GetFilePaths(paths, "*.txt");
    EXPECT_EQ(paths["shared.txt"], t.mSecond->GetPath() + "shared.txt");
    EXPECT_TRUE(t.mFs.ExistMatchingFile("only?.lua"));
    EXPECT_FALSE(t.mFs.ExistMatchingFile("*.dat"));
}

// Slots are plain pointers; storing a folder in slots 0-4 names it on the console.
TEST(FileSysBase, LocationSlots) {
    TwoFolders t;
    ConsoleBase::Get().Clear();
    EXPECT_TRUE(t.mFs.SetLocation(2, t.mFirst));
    const ConsoleLineRecord line = ConsoleBase::Get().GetLastLine();
    EXPECT_EQ(line.mLevel, eConsoleNotice);
    EXPECT_NE(line.mText.find(t.mFirst->GetPath()), String::npos);
    const uint64_t before = ConsoleBase::Get().GetTotalLines();
    EXPECT_TRUE(t.mFs.SetLocation(3, nullptr));
    EXPECT_TRUE(t.mFs.SetLocation(5, t.mSecond));
    EXPECT_EQ(ConsoleBase::Get().GetTotalLines(), before);
    EXPECT_FALSE(t.mFs.SetLocation(7, t.mFirst));
    EXPECT_FALSE(t.mFs.SetLocation(-1, t.mFirst));
    EXPECT_EQ(t.mFs.GetLocation(2), t.mFirst);
    EXPECT_EQ(t.mFs.GetLocationPath(3), "");
    EXPECT_EQ(t.mFs.GetLocationPath(2), t.mFirst->GetPath());
    EXPECT_FALSE(t.mFs.SetCurrentDirectoryFromLocation(3));
    EXPECT_TRUE(t.mFs.SetCurrentDirectoryFromLocation(5));
    EXPECT_EQ(t.mFs.GetCurrentDirectory(), t.mSecond);
    EXPECT_TRUE(t.mFs.SetCurrentDirectoryByName("SUB"));
    EXPECT_FALSE(t.mFs.SetCurrentDirectory(nullptr));

    // A child that goes away leaves its parent's list and "current".
    delete t.mSecond->GetDirectoryByName("sub");
    EXPECT_EQ(t.mSecond->GetChildCount(), 0);
    EXPECT_EQ(t.mFs.GetCurrentDirectory(), t.mFirst); // back to slot 2
}

// Writing a name with a relative folder part, then reading it by the same name, gives the written file:
// it goes into that sub-folder of slot 2's folder, else of the first mounted folder in search order that
// has it. A plain name goes into slot 2's folder, and so does a folder part that no mounted folder has
// (the folder part dropped), as before.
TEST(FileSysBase, WrittenFolderPartReadsBack) {
    TwoFolders t;
    ASSERT_NE(t.mFs.CreateDirectoryPath(t.mFirst->GetPath() + "data/"), nullptr);
    ASSERT_NE(t.mFs.CreateDirectoryPath(t.mSecond->GetPath() + "data/"), nullptr);
    t.mFs.SetLocation(2, t.mSecond);
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"data\\new.txt", "two/data/new.txt"}, // slot 2 has "data" (so does the first folder)
        {"Sub\\slot.txt", "two/sub/slot.txt"},
        {"plain.txt", "two/plain.txt"},
        {"nowhere\\lost.txt", "two/lost.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(WriteName(t.mFs, c.name, c.name)) << c.name;
        EXPECT_EQ(t.mTemp.ReadFile(c.file), c.name) << c.name;
    }
    EXPECT_EQ(ReadName(t.mFs, "DATA\\new.txt"), "data\\new.txt");
    EXPECT_EQ(ReadName(t.mFs, "sub\\slot.txt"), "Sub\\slot.txt");
    EXPECT_FALSE(std::filesystem::exists(t.mTemp.Path() + "/one/data/new.txt"));

    // With slot 2 on the first folder, which has no "sub", the second folder's "sub" takes the file.
    t.mFs.SetLocation(2, t.mFirst);
    EXPECT_TRUE(WriteName(t.mFs, "sub\\other.txt", "other"));
    EXPECT_EQ(t.mTemp.ReadFile("two/sub/other.txt"), "other");
    EXPECT_EQ(ReadName(t.mFs, "sub\\other.txt"), "other");
}

// An archive that holds a folder of that name answers for it, but takes no files: a write there still
// goes into slot 2's own folder under the file part, as with no such folder anywhere, rather than being
// refused.
TEST(FileSysBase, FolderPartOnlyAnArchiveHoldsWritesToSlot2) {
    cvtest::ArchiveWorld world;
    ASSERT_TRUE(cvtest::BuildArchiveOfFolder(world, "pack.cvarch", world.Game()->GetPath() + "data\\"));
    world.Game()->MountArchives();
    ASSERT_NE(world.Game()->GetDirectoryByName(world.Game()->GetPath() + "data\\"), nullptr);
    EXPECT_TRUE(WriteName(world.Fs(), "data\\new.txt", "new"));
    EXPECT_EQ(world.ReadDisk("game/new.txt"), "new");
    EXPECT_EQ(ReadName(world.Fs(), "inner.txt"), "inner");
}

// A file of a mounted sub-folder is written and read there by a name with its folder part even when
// another directory answers for the folder first: an archive packed from that folder (folders as the
// packing tool lists them, ending in '/') that sorts before the sub-folder answers for its absolute path,
// and a zip file whose entries lie in such a folder answers for its relative name. Neither holds the
// folder's files nor takes new ones.
TEST(FileSysBase, FolderPartSkipsArchivesAndZipsOfTheFolder) {
    cvtest::ArchiveWorld world;
    world.WriteDisk("game/data/old.txt", "old");
    ASSERT_NE(world.Game()->CreateSubdirectory("data"), nullptr);
    const String folder = String(world.GamePath() + "data/");
    ASSERT_TRUE(cvtest::BuildArchiveOfFolder(world, "a.cvarch", folder));
    world.Game()->MountArchives();
    ASSERT_TRUE(cvtest::WriteZipFile(world.GamePath() + "b.zip", {{"data/zipped.txt", "zipped", true, ""}}));
    DirectoryZip* zip = new DirectoryZip;
    ASSERT_TRUE(zip->Open("b.zip"));
    world.Game()->AddChildSorted(zip);
    FileSys_Directory* const answer = world.Fs().FindDirectoryByName(folder);
    ASSERT_NE(answer, nullptr);
    ASSERT_NE(answer->GetName().find("a.cvarch"), String::npos);
    ASSERT_EQ(world.Fs().FindDirectoryByName("data/"), zip);

    EXPECT_TRUE(WriteName(world.Fs(), folder + "absolute.txt", "absolute"));
    EXPECT_EQ(world.ReadDisk("game/data/absolute.txt"), "absolute");
    EXPECT_TRUE(WriteName(world.Fs(), "data/relative.txt", "relative"));
    EXPECT_EQ(world.ReadDisk("game/data/relative.txt"), "relative");
    EXPECT_EQ(ReadName(world.Fs(), "inner.txt"), "inner");
    EXPECT_EQ(ReadName(world.Fs(), "zipped.txt"), "zipped");
    EXPECT_EQ(ReadName(world.Fs(), "data/old.txt"), "old");
    EXPECT_EQ(ReadName(world.Fs(), folder + "old.txt"), "old");
}

// An archive in a mounted sub-folder opens, reads and is rewritten there also when an archive that lists
// that folder sorts before the sub-folder and answers for the folder's path first.
TEST(FileSysBase, ArchiveInAFolderAnotherArchiveLists) {
    cvtest::ArchiveWorld world;
    ASSERT_TRUE(world.Build("b.cvarch", {{"deep.txt", "deep"}}, {}));
    std::filesystem::remove(world.GlobalPath() + "deep.txt"); // the archive's copy only
    std::filesystem::create_directories(world.GamePath() + "data");
    std::filesystem::rename(world.GamePath() + "b.cvarch", world.GamePath() + "data/b.cvarch");
    ASSERT_NE(world.Game()->CreateSubdirectory("data"), nullptr);
    ASSERT_TRUE(cvtest::BuildArchiveOfFolder(world, "a.cvarch", String(world.GamePath() + "data/")));
    world.Game()->MountArchives();
    EXPECT_EQ(ReadName(world.Fs(), "deep.txt"), "deep");
    EXPECT_EQ(ReadName(world.Fs(), "inner.txt"), "inner");

    auto* const deep = dynamic_cast<CVArchive*>(world.Fs().FindDirectoryOfFile("deep.txt"));
    ASSERT_NE(deep, nullptr);
    world.WriteDisk("global/added.txt", "added");
    FileNameMap files;
    files[String(world.GlobalPath() + "added.txt")] = "added.txt";
    EXPECT_TRUE(deep->AddFiles(files));
    EXPECT_EQ(ReadName(world.Fs(), "added.txt"), "added");
}

// Making a folder path gives the mounted folder of that path, or makes it, also when an archive that
// lists such a folder answers for the path first.
TEST(FileSysBase, FolderPathPastAnArchiveThatListsIt) {
    cvtest::ArchiveWorld world;
    world.WriteDisk("game/data/old.txt", "old");
    FileSys_Directory* const data = world.Game()->CreateSubdirectory("data");
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(cvtest::BuildArchiveOfFolder(world, "a.cvarch", String(world.GamePath() + "data/")));
    ASSERT_TRUE(cvtest::BuildArchiveOfFolder(world, "b.cvarch", String(world.GamePath() + "made/")));
    world.Game()->MountArchives();
    EXPECT_EQ(world.Fs().CreateDirectoryPath(String(world.GamePath() + "data/")), data);
    FileSys_Directory* const made = world.Fs().CreateDirectoryPath(String(world.GamePath() + "made/"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(pathname::SamePath(made->GetPath().View(), world.GamePath() + "made/"));
    EXPECT_TRUE(std::filesystem::is_directory(world.GamePath() + "made"));
}

// Destroying the current directory hands "current" back to slot 2; its slots are emptied.
TEST(FileSysBase, DestroyedDirectory) {
    cvtest::TempDir temp;
    temp.WriteFile("res/a.txt", "a");
    temp.WriteFile("tmp/b.txt", "b");
    FileSysBase fs(FileSysBase::WorkerMode::Manual);
    DirectoryWin32 res(String(temp.Path()) + "/res", false);
    DirectoryWin32* doomed = new DirectoryWin32(String(temp.Path()) + "/tmp", false);
    fs.AddDirectory(&res, false);
    fs.AddDirectory(doomed, true);
    fs.SetLocation(2, &res);
    fs.SetLocation(4, doomed);
    fs.SetCurrentDirectory(doomed);
    delete doomed;
    EXPECT_EQ(fs.GetCurrentDirectory(), &res);
    EXPECT_EQ(fs.GetLocation(4), nullptr);
    EXPECT_EQ(fs.GetDirectoryCount(), 1);
    EXPECT_EQ(ReadName(fs, "b.txt"), "<none>");
}

// Write mode goes to the folder the name asks for, else slot 2, else the current directory;
// append and read need a holder; source 6 reads only from archives.
TEST(FileSysBase, OpenModes) {
    TwoFolders t;
    t.mFs.SetCurrentDirectoryUnchecked(nullptr);
    EXPECT_FALSE(WriteName(t.mFs, "new.txt", "x")); // no slot 2, nothing current
    t.mFs.SetCurrentDirectory(t.mSecond);
    EXPECT_TRUE(WriteName(t.mFs, "new.txt", "cur"));
    EXPECT_EQ(t.mTemp.ReadFile("two/new.txt"), "cur");

    t.mFs.SetLocation(2, t.mFirst);
    EXPECT_TRUE(WriteName(t.mFs, "bare.txt", "slot2"));
    EXPECT_EQ(t.mTemp.ReadFile("one/bare.txt"), "slot2");
    // A folder part must name a directory's whole path; a bare folder name does not count.
    EXPECT_TRUE(WriteName(t.mFs, t.mSecond->GetPath() + "SUB\\into.txt", "sub"));
    EXPECT_EQ(t.mTemp.ReadFile("two/sub/into.txt"), "sub");
    // A relative folder part goes below a mounted folder that has that folder (here only the second has
    // "sub"), so the file reads back by the same name.
    EXPECT_TRUE(WriteName(t.mFs, "Sub\\into.txt", "again"));
    EXPECT_EQ(t.mTemp.ReadFile("two/sub/into.txt"), "again");
    EXPECT_EQ(ReadName(t.mFs, "sub\\into.txt"), "again");

    EXPECT_FALSE(WriteName(t.mFs, "nobody.txt", "x", eFileAppend));
    EXPECT_TRUE(WriteName(t.mFs, "bare.txt", "+", eFileAppend));
    EXPECT_EQ(t.mTemp.ReadFile("one/bare.txt"), "slot2+");

    ConsoleBase::Get().Clear();
    EXPECT_EQ(t.mFs.OpenFile("shared.txt", eFileRead, 6), nullptr);
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, eConsoleError);
    FileInterface* f = t.mFs.OpenFile("only2.lua", eFileRead, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetOwner(), t.mSecond);
    EXPECT_EQ(t.mFs.GetCurrentDirectory(), t.mSecond);
    EXPECT_TRUE(t.mFs.CloseFile(f));
    EXPECT_FALSE(t.mFs.CloseFile(nullptr));

    // A file made directly has no owner: the front end closes and deletes it itself.
    EXPECT_TRUE(t.mFs.CloseFile(new FileMemory));
}

// A name with a folder part is answered for by the folder that holds "folder\\file"; opening it
// must give that file, not the holder's own file of the same name (or a failure). Reads, appends,
// asynchronous reads and checksums all open through the same rule.
TEST(FileSysBase, FolderPartOpensTheFileThatExists) {
    TwoFolders t;
    t.mTemp.WriteFile("two/deep.lua", "top"); // same file name one folder up
    const String sub = t.mSecond->GetPath() + "sub/";
    struct Case {
        String name;
        const char* content;
    };
    const Case cases[] = {
        {"sub/deep.lua", "deep"}, {"SUB\\Deep.lua", "deep"},   {sub + "deep.lua", "deep"},
        {"deep.lua", "top"},      {"sub/only2.lua", "<none>"}, // "two/sub/only2.lua" does not exist
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadName(t.mFs, c.name), c.content) << c.name;
    }
    FileInterface* f = t.mFs.OpenFile("sub/deep.lua", eFileRead, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetOwner(), t.mSecond->GetDirectoryByName("sub"));
    EXPECT_EQ(t.mFs.GetCurrentDirectory(), f->GetOwner());
    t.mFs.CloseFile(f);

    AppendWithTrailer(t, "sub\\deep.lua", "two/sub/deep.lua", "deep");
    EXPECT_EQ(ReadQueued(t.mFs, "sub/deep.lua", 5), "deep+");
}

// A folder whose sub-folder is not one of its mounted children (made after the folder was scanned, or in a
// folder opened without a scan) answers for the names below it, and those names open the files it answered
// for, not its own file of the same name one folder up: reading, appending, the checksum trailer and
// queued reads alike.
TEST(FileSysBase, FolderPartOfAnUnmountedSubFolder) {
    TwoFolders t;
    t.mTemp.WriteFile("two/deep.lua", "top");
    t.mTemp.WriteFile("two/Late/deep.lua", "late");
    ASSERT_EQ(t.mSecond->GetDirectoryByName("late"), nullptr);
    const String absolute = t.mSecond->GetPath() + "Late/deep.lua";
    for (const String& name : {String("late/deep.lua"), String("LATE\\Deep.lua"), absolute})
        EXPECT_EQ(ReadName(t.mFs, name), "late") << name;
    EXPECT_EQ(ReadName(t.mFs, "late/only2.lua"), "<none>"); // the folder's own only2.lua is not below

    AppendWithTrailer(t, "late\\deep.lua", "two/Late/deep.lua", "late");
    EXPECT_EQ(ReadQueued(t.mFs, "late/deep.lua", 5), "late+");
}

// The script-style open takes its mode from the first letter of a text.
TEST(FileSysBase, OpenFileByMode) {
    TwoFolders t;
    t.mFs.SetLocation(2, t.mFirst);
    struct Case {
        const char* name;
        const char* mode;
        bool opens;
    };
    const Case cases[] = {
        {"only1.lua", "r", true}, {"only1.lua", "rb", true},     {"made.txt", "w", true},
        {"made.txt", "a+", true}, {"absent.lua", "r", false},    {"only1.lua", "x", false},
        {"only1.lua", "", false}, {"only1.lua", nullptr, false}, {nullptr, "r", false},
    };
    for (const Case& c : cases) {
        FileInterface* f = OpenFileByMode(c.name, c.mode);
        EXPECT_EQ(f != nullptr, c.opens) << (c.name ? c.name : "null") << " " << (c.mode ? c.mode : "null");
        t.mFs.CloseFile(f);
    }
    EXPECT_TRUE(std::filesystem::exists(t.mTemp.Path() + "/one/made.txt"));
}

// Names from data stay inside the mounted folders: ".." and foreign absolute paths are refused
// with a console line on the file-system channel.
TEST(FileSysBase, RefusesEscapingNames) {
    TwoFolders t;
    t.mTemp.WriteFile("outside.txt", "secret");
    t.mFs.SetLocation(2, t.mFirst);
    const String outside = String(t.mTemp.Path()) + "/outside.txt";
    const String names[] = {"../outside.txt", "..\\outside.txt", outside, "sub/../../outside.txt"};
    for (const String& name : names) {
        for (const int mode : {eFileRead, eFileWrite, eFileAppend}) {
            ConsoleBase::Get().Clear();
            EXPECT_EQ(t.mFs.OpenFile(name, mode, 1), nullptr) << name << " mode " << mode;
            bool sawChannel = false;
            for (uint32_t i = 0; i < ConsoleBase::Get().GetLineCount(); ++i)
                sawChannel = sawChannel || ConsoleBase::Get().GetLine(i).mChannel == "FileSystem";
            EXPECT_TRUE(sawChannel) << name << " mode " << mode;
        }
        EXPECT_FALSE(t.mFs.ExistFile(name)) << name;
        EXPECT_FALSE(t.mFs.DeleteFile(name)) << name;
        EXPECT_EQ(t.mFs.QueueAsyncRead([&] {
            AsyncFileResult r;
            r.mFileName = name;
            return r;
        }()),
                  nullptr);
    }
    EXPECT_EQ(t.mTemp.ReadFile("outside.txt"), "secret");
    EXPECT_FALSE(t.mFs.CopyFile("shared.txt", "../stolen.txt"));
    EXPECT_FALSE(std::filesystem::exists(t.mTemp.Path() + "/stolen.txt"));
}

// Operations that need a holder give nothing without one.
TEST(FileSysBase, HolderOperations) {
    TwoFolders t;
    EXPECT_TRUE(t.mFs.CopyFile("only2.lua", "copy.lua"));
    EXPECT_EQ(t.mTemp.ReadFile("two/copy.lua"), "2");
    EXPECT_EQ(t.mFs.GetFilePermissions("copy.lua"), 3);
    EXPECT_TRUE(t.mFs.SetFilePermissions("copy.lua", 2));
    EXPECT_EQ(t.mFs.GetFilePermissions("copy.lua"), 2);
    uint64_t times[2] = {};
    EXPECT_TRUE(t.mFs.GetFileTimes("some\\folder\\copy.lua", times)); // only the file part counts
    EXPECT_GT(times[0], 0u);
    EXPECT_FALSE(t.mFs.DeleteFile("copy.lua")); // read-only files stay
    EXPECT_TRUE(t.mFs.SetFilePermissions("copy.lua", 1));
    EXPECT_TRUE(t.mFs.DeleteFile("copy.lua"));
    EXPECT_FALSE(t.mFs.ExistFile("copy.lua"));

    EXPECT_FALSE(t.mFs.DeleteFile("absent"));
    EXPECT_FALSE(t.mFs.CopyFile("absent", "b"));
    EXPECT_EQ(t.mFs.GetFilePermissions("absent"), 0);
    EXPECT_FALSE(t.mFs.SetFilePermissions("absent", 1));
    EXPECT_FALSE(t.mFs.GetFileTimes("absent", times));
    EXPECT_FALSE(t.mFs.PrefetchFile("absent", 0));
}

// Names that already carry a folder or a drive are kept; others get their holder's path.
TEST(FileSysBase, ResolvePath) {
    TwoFolders t;
    struct Case {
        String name;
        bool result;
        String after;
    };
    const Case cases[] = {
        {"", false, ""},
        {"a\\b.txt", true, "a\\b.txt"},
        {"a/b.txt", true, "a/b.txt"},
        {"C:\\x.txt", true, "C:\\x.txt"},
        {"C:", false, "C:"},
        {"only2.lua", true, t.mSecond->GetPath() + "only2.lua"},
        {"absent.lua", false, "absent.lua"},
        {"only1.lua;x\\y", false, "only1.lua;x\\y"},
    };
    for (const Case& c : cases) {
        String name = c.name;
        EXPECT_EQ(t.mFs.ResolvePath(name), c.result) << c.name;
        EXPECT_EQ(name, c.after) << c.name;
    }
}

// Missing folders are made below the deepest one a directory answers for.
TEST(FileSysBase, CreatingFoldersAndFiles) {
    TwoFolders t;
    const String base = t.mSecond->GetPath();
    FileSys_Directory* made = t.mFs.CreateDirectoryPath(base + "Sub/new/deeper/");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetPath(), base + "sub/new/deeper/"); // spelled as the disk spells it
    EXPECT_TRUE(std::filesystem::is_directory(t.mTemp.Path() + "/two/sub/new/deeper"));
    EXPECT_EQ(t.mFs.CreateDirectoryPath("/nowhere-known/x/"), nullptr);
    FileSys_Directory* plain = t.mFs.CreateDirectoryPath(base + "sub\\plain"); // no trailing separator
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetPath(), base + "sub/plain/");
    EXPECT_TRUE(std::filesystem::is_directory(t.mTemp.Path() + "/two/sub/plain"));

    EXPECT_TRUE(t.mFs.CreateEmptyFile(base + "made/empty.txt"));
    EXPECT_TRUE(std::filesystem::exists(t.mTemp.Path() + "/two/made/empty.txt"));
    EXPECT_FALSE(t.mFs.CreateEmptyFile(base + "made/EMPTY.TXT"));

    const String target = String(t.mTemp.Path()) + "/export/a/b/file.bin";
    EXPECT_TRUE(t.mFs.EnsureFolderPath(target));
    EXPECT_TRUE(std::filesystem::is_directory(t.mTemp.Path() + "/export/a/b"));
    EXPECT_FALSE(std::filesystem::exists(target.StdString()));
    EXPECT_TRUE(t.mFs.EnsureFolderPath(target)); // already there
    EXPECT_FALSE(t.mFs.EnsureFolderPath("relative/x.bin"));
    // A file where a folder should be: the climb ends, nothing is made, the failure is reported.
    ConsoleBase::Get().Clear();
    EXPECT_FALSE(t.mFs.EnsureFolderPath(String(t.mTemp.Path()) + "/one/shared.txt/x/y.bin"));
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, "FileSystem");
    EXPECT_FALSE(t.mFs.EnsureFolderPath(String(t.mTemp.Path()) + "/../escape/x.bin"));
    // Only archives export; plain folders are not a source.
    EXPECT_FALSE(t.mFs.ExportFile("only1.lua", String(t.mTemp.Path()) + "/export/only1.lua"));
}

// The trailer is content, marker, CRC-32 of the content; appending twice replaces, never doubles.
TEST(FileSysBase, ChecksumTrailer) {
    cvtest::TempDir temp;
    temp.WriteFile("check.txt", "123456789");
    temp.WriteFile("tiny.bin", "1234567");
    temp.WriteFile("empty.bin", "");
    FileSysBase fs(FileSysBase::WorkerMode::Manual);
    DirectoryWin32 dir(String(temp.Path()), false);
    fs.AddDirectory(&dir, false);

    uint32_t crc = 1;
    EXPECT_FALSE(fs.HasChecksumTrailer("check.txt"));
    EXPECT_TRUE(fs.ComputeChecksum("check.txt", crc, false));
    EXPECT_EQ(crc, 0xCBF43926u); // the standard check value of CRC-32
    EXPECT_FALSE(fs.VerifyChecksum("check.txt"));

    EXPECT_TRUE(fs.AppendChecksum("check.txt"));
    EXPECT_TRUE(fs.AppendChecksum("CHECK.TXT"));
    const std::string bytes = temp.ReadFile("check.txt");
    ASSERT_EQ(bytes.size(), 17u);
    EXPECT_EQ(bytes.substr(0, 9), "123456789");
    EXPECT_EQ(bytes.substr(9), std::string("\x0D\xF0\xBE\xBE\x26\x39\xF4\xCB", 8));
    EXPECT_TRUE(fs.ReadChecksumTrailer("check.txt", crc));
    EXPECT_EQ(crc, 0xCBF43926u);
    EXPECT_TRUE(fs.VerifyChecksum("check.txt"));

    // A changed content byte no longer verifies.
    std::string damaged = bytes;
    damaged[3] = 'x';
    temp.WriteFile("check.txt", damaged);
    EXPECT_TRUE(fs.HasChecksumTrailer("check.txt"));
    EXPECT_FALSE(fs.VerifyChecksum("check.txt"));

    EXPECT_FALSE(fs.ReadChecksumTrailer("tiny.bin", crc));
    EXPECT_EQ(crc, 0u);
    EXPECT_FALSE(fs.HasChecksumTrailer("empty.bin"));
    EXPECT_TRUE(fs.AppendChecksum("empty.bin"));
    EXPECT_TRUE(fs.VerifyChecksum("empty.bin"));
    EXPECT_FALSE(fs.AppendChecksum("absent.bin"));
}

// Appending a trailer that cannot be written whole (here the process may write no file past 2 KB)
// fails and leaves the file as it was, content and all; a read-only file is refused and kept too.
TEST(FileSysBase, ChecksumTrailerThatCannotBeWrittenKeepsTheFile) {
    cvtest::TempDir temp;
    const std::string content(4096, 'c');
    temp.WriteFile("big.bin", content);
    temp.WriteFile("locked.bin", "locked");
    FileSysBase fs(FileSysBase::WorkerMode::Manual);
    DirectoryWin32 dir(String(temp.Path()), false);
    fs.AddDirectory(&dir, false);

    bool appended = true;
    {
        const cvtest::FileSizeLimit limit(2048);
        ASSERT_TRUE(limit.IsSet());
        appended = fs.AppendChecksum("big.bin");
    }
    EXPECT_FALSE(appended);
    EXPECT_TRUE(temp.ReadFile("big.bin") == content);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 2);

    ASSERT_TRUE(platform::SetWritable(temp.Path() + "/locked.bin", false));
    EXPECT_FALSE(fs.AppendChecksum("locked.bin"));
    EXPECT_EQ(temp.ReadFile("locked.bin"), "locked");
    platform::SetWritable(temp.Path() + "/locked.bin", true);
    EXPECT_TRUE(fs.AppendChecksum("big.bin"));
    EXPECT_TRUE(fs.VerifyChecksum("big.bin"));
}

// Lookups by Symbol: the first folder that knows the name opens it; the folder's index is built
// once; the remembered last hit answers any folder but never outlives its directory.
TEST(FileSysBase, SymbolLookups) {
    cvtest::TempDir temp;
    temp.WriteFile("a/Boot.lua", "boot");
    temp.WriteFile("a/.secret", "s");
    temp.WriteFile("b/Other.lua", "other");
    temp.WriteFile("b/sub/Deep.lua", "deep");
    temp.WriteFile("c/Gone.lua", "gone");
    FileSysBase fs(FileSysBase::WorkerMode::Manual);
    DirectoryWin32 a(String(temp.Path()) + "/a", false);
    DirectoryWin32 b(String(temp.Path()) + "/b", true);
    fs.AddDirectory(&a, false);
    fs.AddDirectory(&b, false);

    struct Case {
        const char* name;
        const char* content;
        FileSys_Directory* holder;
    };
    const Case cases[] = {
        {"BOOT.LUA", "boot", &a},
        {"other.lua", "other", &b},
        {"deep.lua", "deep", b.GetDirectoryByName("sub")},
        {"missing.lua", nullptr, nullptr},
        {".secret", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        FileInterface* f = fs.OpenFileBySymbol(Symbol(c.name), eFileRead);
        if (!c.content) {
            EXPECT_EQ(f, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(f, nullptr) << c.name;
        String text(static_cast<size_t>(f->GetSize()), '\0');
        f->Read(text.data(), f->GetSize());
        EXPECT_EQ(text, c.content) << c.name;
        EXPECT_EQ(f->GetOwner(), c.holder) << c.name;
        EXPECT_EQ(fs.GetCurrentDirectory(), c.holder) << c.name;
        fs.CloseFile(f);
    }

    // Files added later are found by name, not by Symbol.
    temp.WriteFile("a/late.lua", "late");
    EXPECT_TRUE(fs.ExistFile("late.lua"));
    EXPECT_EQ(fs.OpenFileBySymbol(Symbol("late.lua"), eFileRead), nullptr);

    // The remembered hit answers whichever folder asks.
    FileSys_Directory::SymbolRecord record;
    record.mSymbol = Symbol("boot.lua");
    EXPECT_TRUE(a.ResolveSymbol(record));
    FileSys_Directory::SymbolRecord again;
    again.mSymbol = Symbol("boot.lua");
    EXPECT_TRUE(b.ResolveSymbol(again));
    EXPECT_EQ(again.mpDirectory, &a);
    EXPECT_EQ(again.mName, "Boot.lua");

    // ... but not once its directory is gone.
    DirectoryWin32* c = new DirectoryWin32(String(temp.Path()) + "/c", false);
    FileSys_Directory::SymbolRecord gone;
    gone.mSymbol = Symbol("gone.lua");
    EXPECT_TRUE(c->ResolveSymbol(gone));
    delete c;
    FileSys_Directory::SymbolRecord stale;
    stale.mSymbol = Symbol("gone.lua");
    EXPECT_FALSE(a.ResolveSymbol(stale));
    EXPECT_EQ(stale.mpDirectory, nullptr);

    FileSymbolMap symbols;
    fs.GetFileSymbols(symbols, "*.lua");
    EXPECT_EQ(symbols[Symbol("boot.lua")], Symbol(a.GetPath() + "boot.lua"));
    EXPECT_EQ(symbols[Symbol("deep.lua")], Symbol(b.GetPath() + "sub/deep.lua"));
}

namespace {
uint32_t CountLines(const char* channel) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < ConsoleBase::Get().GetLineCount(); ++i)
        n += ConsoleBase::Get().GetLine(i).mChannel == channel ? 1u : 0u;
    return n;
}
} // namespace

// A lookup asks every folder in turn; a name is refused once, for the lookup as a whole, and only when
// no folder takes it. An absolute name held by the second folder leaves no refusal of the first behind,
// nor does one inside a folder that simply lacks the file.
TEST(FileSysBase, RefusalReportedOnceForTheWholeName) {
    TwoFolders t;
    struct Case {
        String name;
        bool exists;
        uint32_t lines;
    };
    const Case cases[] = {
        {t.mSecond->GetPath() + "only2.lua", true, 0},
        {t.mSecond->GetPath() + "sub/deep.lua", true, 0},
        {t.mFirst->GetPath() + "absent.lua", false, 0},
        {String(t.mTemp.Path()) + "/elsewhere/x.lua", false, 1},
        {"../only1.lua", false, 1},
    };
    for (const Case& c : cases) {
        ConsoleBase::Get().Clear();
        EXPECT_EQ(t.mFs.ExistFile(c.name), c.exists) << c.name;
        EXPECT_EQ(CountLines("FileSystem"), c.lines) << c.name;
    }
    // Enumeration with an absolute pattern asks every folder and sub-folder alike.
    ConsoleBase::Get().Clear();
    FileNameSet names;
    t.mFs.GetFiles(names, t.mSecond->GetPath() + "*.lua");
    EXPECT_EQ(names, (FileNameSet{"only2.lua"}));
    EXPECT_EQ(CountLines("FileSystem"), 0u);
}

// The front end's enumeration: single-folder walks go to the current directory (nothing without one),
// the collecting calls span the whole search list.
TEST(FileSysBase, Enumeration) {
    TwoFolders t;
    t.mFs.SetCurrentDirectoryUnchecked(nullptr);
    EXPECT_EQ(t.mFs.FindFirstFile("*.*"), "");
    EXPECT_EQ(t.mFs.FindNextFile("*.*"), "");
    EXPECT_EQ(t.mFs.FindFirstDirectory("*.*"), "");
    EXPECT_EQ(t.mFs.FindNextDirectory("*.*"), "");

    ASSERT_TRUE(t.mFs.SetCurrentDirectory(t.mSecond));
    std::vector<String> files;
    for (String n = t.mFs.FindFirstFile("*.*"); !n.empty(); n = t.mFs.FindNextFile("*.*"))
        files.push_back(n);
    EXPECT_EQ(files, (std::vector<String>{"only2.lua", "Shared.txt"}));
    EXPECT_EQ(t.mFs.FindFirstDirectory("*.*"), t.mSecond->GetPath() + "sub/");
    EXPECT_EQ(t.mFs.FindNextDirectory("*.*"), "");

    FileNameSet names;
    t.mFs.GetFiles(names, "*.*");
    EXPECT_EQ(names, (FileNameSet{"deep.lua", "only1.lua", "only2.lua", "shared.txt"}));
    FileNameSet none;
    t.mFs.GetFilesWithExtension(none, nullptr);
    t.mFs.GetFiles(none, "*.none");
    EXPECT_TRUE(none.empty());
    FileSymbolMap symbols;
    t.mFs.GetFileSymbols(symbols, "*.txt");
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_EQ(symbols.begin()->second, Symbol(t.mFirst->GetPath() + "shared.txt"));
}

// The media error: the calling thread's last operating-system error, kept as one of the removable-media
// codes, with the value stored beside it. Only removable-media directories and their files take it for a
// media error; other kinds never do, so their failures end at once.
TEST(FileSysBase, MediaErrors) {
    TwoFolders t;
    EXPECT_EQ(t.mFs.GetMediaError(), 0);
    EXPECT_EQ(t.mFs.GetMediaErrorValue(), 1);
    FileInterface* file = t.mFs.OpenFile("only1.lua", eFileRead, 1);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(platform::PathExists(t.mTemp.Path() + "/one/missing")); // leaves "no such file"
    t.mFs.SetMediaError(7);
    EXPECT_EQ(t.mFs.GetMediaError(), 3); // path not found
    EXPECT_EQ(t.mFs.GetMediaErrorValue(), 7);

    struct Case {
        uint32_t flags;
        bool media;
    };
    for (const Case c : {Case{FileSys_Directory::eKindRemovable, true},
                         Case{FileSys_Directory::eKind4, false}, Case{0, false}}) {
        t.mFirst->SetFlags(c.flags);
        EXPECT_EQ(t.mFirst->IsMediaError(), c.media) << c.flags;
        file->SetFlags(c.flags);
        EXPECT_EQ(file->IsMediaError(), c.media) << c.flags;
    }
    t.mFs.CloseFile(file);
    t.mFirst->SetFlags(0);

    const int32_t codes[] = {3, 6, 20, 21, 30, 34, 110};
    for (int32_t code = -5; code < 200; ++code)
        EXPECT_EQ(FileSysBase::IsMediaErrorCode(code),
                  std::find(std::begin(codes), std::end(codes), code) != std::end(codes))
            << code;
}

// A file left open when the folder that opened it goes (a folder unmounted while a stream reads from it)
// loses its owner: it still reads, and closing it through the file system closes and deletes it without
// reaching the dead folder.
TEST(FileSysBase, FileOutlivesItsFolder) {
    cvtest::TempDir temp;
    temp.WriteFile("tmp/b.txt", "bytes");
    FileSysBase fs(FileSysBase::WorkerMode::Manual);
    DirectoryWin32* doomed = new DirectoryWin32(String(temp.Path()) + "/tmp", false);
    fs.AddDirectory(doomed, true);
    FileInterface* first = fs.OpenFile("b.txt", eFileRead, 1);
    FileInterface* second = fs.OpenFile("b.txt", eFileRead, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetOwner(), doomed);
    EXPECT_TRUE(fs.CloseFile(second));
    delete doomed;
    EXPECT_EQ(first->GetOwner(), nullptr);
    char text[5] = {};
    EXPECT_EQ(first->Read(text, 5), 5);
    EXPECT_EQ(std::string(text, 5), "bytes");
    EXPECT_TRUE(fs.CloseFile(first));
}
