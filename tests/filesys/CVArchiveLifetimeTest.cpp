// What outlives what around an archive: entry files left open across an unmount or a rewrite, an
// enumeration across a rewrite or the end of its fallback, and a job manager that goes before the archives.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "filesys/CVArchive.h"
#include "filesys/FileInterface.h"
#include "foundation/JobManager.h"
#include "tests/filesys/ArchiveTestSupport.h"

using namespace cvtest;

namespace {

std::string ReadFrom(FileInterface* file, int32_t count) {
    std::string out(static_cast<size_t>(count), '\0');
    file->Seek(0, 0);
    const int32_t got = file->Read(out.data(), count);
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

} // namespace

// An entry file still open when its archive goes (a folder unmounted with a stream open) finds the
// archive gone: it reads nothing, and closing it through the file system deletes it without reaching
// the dead archive. Plain and chunked alike.
TEST(CVArchiveLifetime, EntryFileOutlivesItsArchive) {
    ArchiveWorld world;
    for (const bool chunked : {false, true}) {
        ArchiveOptions options;
        options.mbChunked = chunked;
        ASSERT_TRUE(world.Build("gone.cvarch", {{"kept.txt", "kept bytes"}}, options));
        CVArchive* archive = new CVArchive;
        archive->Open(world.ArchivePath("gone.cvarch"));
        FileInterface* file = archive->OpenFile("kept.txt", eFileRead);
        ASSERT_NE(file, nullptr);
        FileInterface* clone = file->Clone();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(ReadFrom(file, 10), "kept bytes");
        delete archive;
        EXPECT_EQ(ReadFrom(file, 10), "") << chunked;
        EXPECT_EQ(ReadFrom(clone, 10), "") << chunked;
        EXPECT_EQ(file->GetSize(), 0);
        EXPECT_FALSE(file->Prefetch(0, 10, 0));
        EXPECT_TRUE(world.Fs().CloseFile(file));
        EXPECT_TRUE(world.Fs().CloseFile(clone));
    }
}

// A file being written into an archive that goes before the file is closed (a folder unmounted while
// a save is written) commits nothing: further writes and closing it through the file system fail
// without reaching the dead archive.
TEST(CVArchiveLifetime, FileWrittenIntoAGoneArchive) {
    ArchiveWorld world;
    ASSERT_TRUE(world.Build("save.cvarch", {{"old.txt", "old"}}, {}));
    CVArchive* archive = new CVArchive;
    archive->Open(world.ArchivePath("save.cvarch"));
    FileInterface* file = archive->OpenEntryForWriting("slot.save");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("saved", 5), 5);
    delete archive;
    EXPECT_EQ(file->Write("more", 4), 0);
    EXPECT_FALSE(world.Fs().CloseFile(file));
    CVArchive reread;
    reread.Open(world.ArchivePath("save.cvarch"));
    EXPECT_EQ(reread.GetEntryCount(), 1);
}

// A rewrite that moves the data leaves entry files opened before it reading nothing rather than the
// bytes that now lie where their entry was; files opened afterwards read the new layout.
TEST(CVArchiveLifetime, EntryFileOpenAcrossARewrite) {
    ArchiveWorld world;
    for (const bool chunked : {false, true}) {
        ArchiveOptions options;
        options.mbChunked = chunked;
        ASSERT_TRUE(world.Build("moved.cvarch", {{"a.txt", "AAAAAAAA"}, {"b.txt", "BBBB"}}, options));
        CVArchive archive;
        archive.Open(world.ArchivePath("moved.cvarch"));
        FileInterface* before = archive.OpenFile("b.txt", eFileRead);
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(ReadFrom(before, 4), "BBBB");
        ASSERT_TRUE(archive.DeleteFile("a.txt"));
        EXPECT_EQ(ReadFrom(before, 4), "") << chunked;
        EXPECT_EQ(ReadEntry(archive, "b.txt"), "BBBB");
        EXPECT_TRUE(world.Fs().CloseFile(before));
    }
}

// An enumeration goes on from where it was when the archive it walks is rewritten between two calls,
// and ends cleanly when the fallback archive it had walked into is destroyed.
TEST(CVArchiveLifetime, EnumerationAcrossRewriteAndFallbackEnd) {
    ArchiveWorld world;
    ASSERT_TRUE(world.Build("walk.cvarch", {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}}, {}));
    CVArchive archive;
    archive.Open(world.ArchivePath("walk.cvarch"));
    std::vector<std::string> seen;
    for (String name = archive.FindFirst("*"); !name.empty(); name = archive.FindNext("*")) {
        seen.push_back(name.StdString());
        ASSERT_TRUE(archive.DeleteFile(name));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(archive.GetEntryCount(), 0);

    ASSERT_TRUE(world.Build("levelx.cvarch", {{"own.txt", "o"}}, {}));
    ASSERT_TRUE(world.Build("globalx.cvarch", {{"g1.txt", "1"}, {"g2.txt", "2"}}, {}));
    std::filesystem::create_directories(world.RootPath() + "global");
    std::filesystem::rename(world.GamePath() + "globalx.cvarch", world.RootPath() + "global/globalx.cvarch");
    FileSys_Directory* globals = CVArchive::MountGlobalArchives(String(world.RootPath()));
    ASSERT_NE(globals, nullptr);
    CVArchive level;
    level.Open(world.ArchivePath("levelx.cvarch"));
    ASSERT_NE(level.GetFallback(), nullptr);
    EXPECT_EQ(level.FindFirst("*"), "own.txt");
    EXPECT_EQ(level.FindNext("*"), "g1.txt");
    CVArchive::DestroyGlobalArchives();
    EXPECT_EQ(level.FindNext("*"), "");
    delete globals;
}

// Archives let go of the job manager's sets when another manager (or none) is installed, so a manager
// may be destroyed while chunked archives live on: their reads then inflate on the reading thread.
TEST(CVArchiveLifetime, JobManagerGoesBeforeTheArchives) {
    ArchiveWorld world;
    ArchiveOptions options;
    options.mbChunked = true;
    const std::string text = TextLike(300000, 9);
    ASSERT_TRUE(world.Build("jobs.cvarch", {{"text.txt", text}}, options));
    auto manager = std::make_unique<JobManager_Async>([] { return int32_t(2); });
    CVArchive::SetJobManager(manager.get());
    EXPECT_EQ(CVArchive::GetJobManager(), manager.get());
    CVArchive archive;
    archive.Open(world.ArchivePath("jobs.cvarch"));
    EXPECT_EQ(ReadEntry(archive, "text.txt"), text);
    CVArchive::SetJobManager(nullptr);
    manager.reset();
    EXPECT_EQ(ReadEntry(archive, "text.txt"), text);
    // A manager installed after the archive read its header serves it as well.
    manager = std::make_unique<JobManager_Async>([] { return int32_t(2); });
    CVArchive::SetJobManager(manager.get());
    EXPECT_EQ(ReadEntry(archive, "text.txt"), text);
    CVArchive::SetJobManager(nullptr);
}
