// Streams through the file system: writing by name into a folder, reading back by name, loading and
// locating resources, and the refusals (missing file, disabled folder, compressed caller file).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>

#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/filesys/ArchiveTestSupport.h"
#include "tests/object/DescribedTypes.h"
#include "tests/support/TempDir.h"

namespace {

// One game folder, searched and set as the default output location.
struct GameFolder {
    cvtest::TempDir mTemp;
    FileSysBase mFs{FileSysBase::WorkerMode::Manual};
    DirectoryWin32* mDir;
    GameFolder() {
        mTemp.WriteFile("game/readme.txt", "x");
        mDir = new DirectoryWin32(String(mTemp.Path()) + "/game", true);
        mFs.AddDirectory(mDir, false);
        mFs.SetLocation(2, mDir);
        RegisterMetaClassDescriptions();
    }
    ~GameFolder() {
        mFs.Shutdown();
        delete mDir;
    }
};

bool WriteByName(const char* name, cvtest::Outer o, bool compress) {
    MetaStream s;
    if (!s.Open(name, MetaStream::eMetaStream_Write, 0, 0, compress))
        return false;
    return PerformMetaSerialize(s, &o, GetMetaClassDescription<cvtest::Outer>()) && s.Close();
}

} // namespace

// Written by name (plain folder part or none), found again by the search list, loaded by the default
// load operation; the consumed byte count covers the body.
TEST(MetaStreamFileSystem, WriteAndLoadByName) {
    GameFolder g;
    for (bool compress : {false, true}) {
        const char* name = compress ? "saved_c.bin" : "saved.bin";
        const cvtest::Outer in = cvtest::SampleOuter(compress ? 5 : 4);
        ASSERT_TRUE(WriteByName(name, in, compress)) << name;
        EXPECT_FALSE(g.mTemp.ReadFile(std::string("game/") + name).empty());

        const String n(name);
        MetaLoadRequest req;
        req.mpName = &n;
        ASSERT_EQ(DefaultMetaOperation_Load(nullptr, GetMetaClassDescription<cvtest::Outer>(), nullptr, &req),
                  1)
            << name;
        ASSERT_TRUE(req.mbLoaded);
        ASSERT_NE(req.mpObject, nullptr);
        EXPECT_TRUE(*static_cast<cvtest::Outer*>(req.mpObject) == in);
        EXPECT_GT(req.mBytesConsumed, 40u);
        GetMetaClassDescription<cvtest::Outer>()->Delete(req.mpObject);
    }
}

// A stream whose serialising failed writes nothing at Close: the good file it would replace stays as it
// was, and the failure is reported on "FileSystem" and in Close's answer, whether the stream was opened
// by name or over a caller's file.
TEST(MetaStreamFileSystem, FailedStreamWritesNothing) {
    GameFolder g;
    ASSERT_TRUE(WriteByName("prefs.bin", cvtest::SampleOuter(1), false));
    const std::string good = g.mTemp.ReadFile("game/prefs.bin");
    for (bool compress : {false, true}) {
        MetaStream s;
        ASSERT_TRUE(s.Open("prefs.bin", MetaStream::eMetaStream_Write, 0, 0, compress));
        int32_t half = 7;
        s.Serialize(half);
        s.SetError();
        ConsoleBase::Get().Clear();
        EXPECT_FALSE(s.Close()) << compress;
        const ConsoleLineRecord line = ConsoleBase::Get().GetLastLine();
        EXPECT_EQ(line.mChannel, "FileSystem") << compress;
        EXPECT_EQ(line.mLevel, eConsoleError) << compress;
        EXPECT_NE(line.mText.find("prefs.bin"), std::string::npos) << compress;
        EXPECT_TRUE(s.HasError());
        EXPECT_EQ(g.mTemp.ReadFile("game/prefs.bin"), good) << compress;
    }
}

// A disk that fills while a stream written by name goes out (here a file-size limit the system enforces
// on this process) fails the Close and keeps the file the stream would replace as it was, instead of
// leaving it cut short.
TEST(MetaStreamFileSystem, WriteThatRunsOutOfRoomKeepsTheOldFile) {
    GameFolder g;
    ASSERT_TRUE(WriteByName("saved.bin", cvtest::SampleOuter(1), false));
    const std::string good = g.mTemp.ReadFile("game/saved.bin");
    ASSERT_GT(good.size(), 16u);

    struct FileSizeLimit {
        rlimit mBefore{};
        void (*mpSignal)(int);
        explicit FileSizeLimit(rlim_t bytes) : mpSignal(signal(SIGXFSZ, SIG_IGN)) {
            getrlimit(RLIMIT_FSIZE, &mBefore);
            const rlimit limit{bytes, mBefore.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~FileSizeLimit() {
            setrlimit(RLIMIT_FSIZE, &mBefore);
            signal(SIGXFSZ, mpSignal);
        }
    };
    for (bool compress : {false, true}) {
        bool written = true;
        {
            const FileSizeLimit room(8);
            written = WriteByName("saved.bin", cvtest::SampleOuter(2), compress);
        }
        EXPECT_FALSE(written) << compress;
        EXPECT_EQ(g.mTemp.ReadFile("game/saved.bin"), good) << compress;
    }
    ASSERT_TRUE(WriteByName("saved.bin", cvtest::SampleOuter(2), false));
    EXPECT_NE(g.mTemp.ReadFile("game/saved.bin"), good);
}

// A file of the folder made read-only (by the game or the player) is kept: a stream written by name over it
// is refused, as opening it for writing refuses it, where the new file renamed over it would pass over its
// permission. Once writable again the write goes through.
TEST(MetaStreamFileSystem, ReadOnlyFileIsKept) {
    GameFolder g;
    ASSERT_TRUE(WriteByName("locked.bin", cvtest::SampleOuter(1), false));
    const std::string kept = g.mTemp.ReadFile("game/locked.bin");
    const std::filesystem::path path = std::filesystem::path(g.mTemp.Path()) / "game" / "locked.bin";
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_FALSE(WriteByName("locked.bin", cvtest::SampleOuter(2), false));
    EXPECT_EQ(g.mTemp.ReadFile("game/locked.bin"), kept);
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    ASSERT_TRUE(WriteByName("locked.bin", cvtest::SampleOuter(2), false));
    EXPECT_NE(g.mTemp.ReadFile("game/locked.bin"), kept);
}

// Loading from bytes in memory: accepted for uncompressed streams; a compressed one is refused with a
// "FileSystem" report, and a damaged one leaves no object behind.
TEST(MetaStreamFileSystem, LoadFromMemory) {
    GameFolder g;
    ASSERT_TRUE(WriteByName("a.bin", cvtest::SampleOuter(2), false));
    ASSERT_TRUE(WriteByName("b.bin", cvtest::SampleOuter(2), true));
    const std::string plain = g.mTemp.ReadFile("game/a.bin");
    const std::string packed = g.mTemp.ReadFile("game/b.bin");
    struct Case {
        const std::string* bytes;
        size_t cut;
        bool ok;
    };
    const Case cases[] = {{&plain, 0, true}, {&packed, 0, false}, {&plain, 3, false}};
    for (const Case& c : cases) {
        const String n("memory.bin");
        MetaLoadRequest req;
        req.mpName = &n;
        req.mpSource = c.bytes->data();
        req.mSourceSize = uint32_t(c.bytes->size() - c.cut);
        EXPECT_EQ(DefaultMetaOperation_Load(nullptr, GetMetaClassDescription<cvtest::Outer>(), nullptr, &req),
                  c.ok ? 1 : 0);
        EXPECT_EQ(req.mbLoaded, c.ok);
        EXPECT_EQ(req.mpObject != nullptr, c.ok);
        if (c.bytes == &packed) {
            EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, "FileSystem");
        }
        if (req.mpObject) {
            EXPECT_TRUE(*static_cast<cvtest::Outer*>(req.mpObject) == cvtest::SampleOuter(2));
            GetMetaClassDescription<cvtest::Outer>()->Delete(req.mpObject);
        }
    }
}

// A missing file fails quietly at level 1; a disabled output folder keeps the file from being written.
TEST(MetaStreamFileSystem, Refusals) {
    GameFolder g;
    MetaStream r;
    EXPECT_FALSE(r.Open("nothing_here.bin", MetaStream::eMetaStream_Read));
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, 1);
    EXPECT_FALSE(r.HasError());

    MetaStream w;
    ASSERT_TRUE(w.Open("blocked.bin", MetaStream::eMetaStream_Write));
    int32_t v = 5;
    w.Serialize(v);
    g.mDir->SetDisabled(true, false, String());
    EXPECT_FALSE(w.Close());
    g.mDir->SetDisabled(false, false, String());
    EXPECT_FALSE(g.mFs.ExistFile("blocked.bin"));
}

// A name that no folder holds is not a failed load: the load answers success with nothing loaded, so
// that the cache can tell a missing resource from one that could not be read.
TEST(MetaStreamFileSystem, MissingFileIsNotAFailedLoad) {
    GameFolder g;
    g.mTemp.WriteFile("game/damaged.bin", "not a stream at all");
    struct Case {
        const char* name;
        int result;
    };
    const Case cases[] = {{"not_there.bin", 1}, {"damaged.bin", 0}};
    for (const Case& c : cases) {
        const String n(c.name);
        MetaLoadRequest req;
        req.mpName = &n;
        EXPECT_EQ(DefaultMetaOperation_Load(nullptr, GetMetaClassDescription<cvtest::Outer>(), nullptr, &req),
                  c.result)
            << c.name;
        EXPECT_FALSE(req.mbLoaded) << c.name;
        EXPECT_EQ(req.mpObject, nullptr) << c.name;
        EXPECT_EQ(req.mBytesConsumed, 0u) << c.name;
    }
}

// Locating: a name with a wildcard is never found, an existing file is.
TEST(MetaStreamFileSystem, Locate) {
    GameFolder g;
    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {{"readme.txt", true},
                          {"README.TXT", true},
                          {"read*.txt", false},
                          {"readme.tx?", false},
                          {"missing.txt", false}};
    for (const Case& c : cases) {
        const String n(c.name);
        MetaLoadRequest req;
        req.mpName = &n;
        EXPECT_EQ(DefaultMetaOperation_Locate(nullptr, nullptr, nullptr, &req), 1);
        EXPECT_EQ(req.mbFound, c.found) << c.name;
    }
}

// A stream written by an absolute name lands in the mounted sub-folder of that path also when an archive
// that lists the folder sorts before the sub-folder and answers for the folder's name first: the archive
// takes no files, so the write neither fails nor goes elsewhere, and the stream reads back by that name.
TEST(MetaStreamFileSystem, WriteByNameSkipsAnArchiveListingTheFolder) {
    cvtest::ArchiveWorld world;
    RegisterMetaClassDescriptions();
    ASSERT_NE(world.Game()->CreateSubdirectory("data"), nullptr);
    const String folder(world.GamePath() + "data/");
    ASSERT_TRUE(cvtest::BuildArchiveOfFolder(world, "a.cvarch", folder));
    world.Game()->MountArchives();
    FileSys_Directory* const answer = world.Fs().FindDirectoryByName(folder);
    ASSERT_NE(answer, nullptr);
    ASSERT_NE(answer->GetName().find("a.cvarch"), String::npos);

    const String name = folder + "saved.bin";
    ASSERT_TRUE(WriteByName(name.c_str(), cvtest::SampleOuter(3), false));
    EXPECT_FALSE(world.ReadDisk("game/data/saved.bin").empty());
    EXPECT_TRUE(world.ReadDisk("game/saved.bin").empty());

    MetaStream r;
    ASSERT_TRUE(r.Open(name, MetaStream::eMetaStream_Read));
    cvtest::Outer back;
    ASSERT_TRUE(PerformMetaSerialize(r, &back, GetMetaClassDescription<cvtest::Outer>()));
    EXPECT_TRUE(back == cvtest::SampleOuter(3));
}
