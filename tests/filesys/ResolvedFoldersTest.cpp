// Remembered folder spellings under a mounted folder: names in any case still open, and a remembered
// folder that is renamed, removed or outranked by a new exact twin never answers with a stale or wrong
// file, whether the change came through the engine or from outside.
#include "filesys/DirectoryWin32.h"
#include "filesys/FileInterface.h"
#include "platform/FileSystem.h"
#include "platform/ResolvedFolders.h"
#include "platform/WholeFile.h"
#include "tests/filesys/DirectoryReading.h"
#include "tests/support/TempDir.h"

#include "foundation/String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using cvtest::ReadAll;

// The engine's own way of writing a file (it forgets what the new file could change).
void WriteThroughEngine(const std::string& path, const std::string& text) {
    ASSERT_TRUE(platform::ReplaceWholeFile(path, text)) << path;
}

// The mount spelt "MAPS" while the disk has "Maps": resolved once, remembered, and read in any case.
TEST(ResolvedFolders, NamesInAnyCaseOpenThroughTheRememberedFolder) {
    platform::ForgetAllResolvedFolders();
    cvtest::TempDir temp;
    temp.WriteFile("Maps/Level.txt", "level");
    temp.WriteFile("Maps/Act1/Scene.txt", "scene");
    DirectoryWin32 dir(String(temp.Path()) + "/MAPS", false);
    const struct {
        const char* mpName;
        const char* mpText;
    } cases[] = {{"level.txt", "level"}, {"LEVEL.TXT", "level"}, {"Level.txt", "level"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(dir.ExistFile(c.mpName)) << c.mpName;
        EXPECT_EQ(ReadAll(dir, c.mpName), c.mpText) << c.mpName;
    }
    EXPECT_TRUE(dir.ExistFile("act1/scene.TXT"));
    std::string osPath;
    ASSERT_TRUE(dir.MakeOsPath("ACT1\\SCENE.TXT", osPath));
    EXPECT_EQ(osPath, temp.Path() + "/Maps/Act1/Scene.txt");
    EXPECT_GE(platform::GetResolvedFolderCount(), 2u) << "the mount and its sub-folder are remembered";
    EXPECT_FALSE(dir.ExistFile("missing.txt"));
}

// A name that is there but cannot be opened (here a folder) fails: its case twin never answers for it.
TEST(ResolvedFolders, UnopenableNameKeepsItsTwinOut) {
    platform::ForgetAllResolvedFolders();
    cvtest::TempDir temp;
    temp.WriteFile("Mount/DATA.txt", "twin");
    ASSERT_TRUE(platform::MakeFolder(temp.Path() + "/Mount/data.txt"));
    DirectoryWin32 dir(String(temp.Path()) + "/Mount", false);
    EXPECT_EQ(ReadAll(dir, "data.txt"), "<cannot open>");
    EXPECT_EQ(ReadAll(dir, "DATA.txt"), "twin");
}

// Changes through the engine: an exact twin of the mount made later takes over at once; a removed
// folder leaves nothing behind.
TEST(ResolvedFolders, EngineChangesForgetWhatTheyFalsify) {
    platform::ForgetAllResolvedFolders();
    cvtest::TempDir temp;
    temp.WriteFile("Maps/Level.txt", "case twin");
    DirectoryWin32 dir(String(temp.Path()) + "/MAPS", false);
    ASSERT_EQ(ReadAll(dir, "level.txt"), "case twin");

    // The spelling the mount asks for now exists exactly: it wins, as a fresh resolution would choose.
    ASSERT_TRUE(platform::MakeFolder(temp.Path() + "/MAPS"));
    WriteThroughEngine(temp.Path() + "/MAPS/level.txt", "exact");
    EXPECT_EQ(ReadAll(dir, "level.txt"), "exact");

    // A file name in another case comes from the remembered listing; a twin the engine makes that comes
    // first in byte order answers from then on, as a fresh resolution would choose.
    WriteThroughEngine(temp.Path() + "/MAPS/Notes.txt", "notes");
    ASSERT_EQ(ReadAll(dir, "notes.TXT"), "notes");
    WriteThroughEngine(temp.Path() + "/MAPS/NOTES.txt", "twin");
    EXPECT_EQ(ReadAll(dir, "notes.TXT"), "twin");
    // Renamed through the engine, the remembered name is not opened any more.
    ASSERT_TRUE(platform::MoveFile(temp.Path() + "/MAPS/NOTES.txt", temp.Path() + "/MAPS/Gone.txt"));
    EXPECT_EQ(ReadAll(dir, "notes.TXT"), "notes");

    // Renamed away through the engine: the remembered "MAPS" goes, the twin answers again.
    ASSERT_TRUE(platform::MoveFile(temp.Path() + "/MAPS", temp.Path() + "/Old"));
    EXPECT_EQ(ReadAll(dir, "LEVEL.txt"), "case twin");

    // Removed through the engine: nothing is found, nothing stale is opened.
    ASSERT_TRUE(platform::RemoveTree(temp.Path() + "/Maps"));
    EXPECT_FALSE(dir.ExistFile("level.txt"));
    EXPECT_EQ(ReadAll(dir, "level.txt"), "<cannot open>");
}

// Changes made behind the engine's back: a remembered folder found gone is resolved again.
TEST(ResolvedFolders, OutsideRenamesAreNoticed) {
    platform::ForgetAllResolvedFolders();
    cvtest::TempDir temp;
    temp.WriteFile("Data/Sub/file.txt", "first");
    DirectoryWin32 dir(String(temp.Path()) + "/data", false);
    ASSERT_TRUE(dir.ExistFile("sub/file.txt"));
    std::filesystem::rename(temp.Path() + "/Data/Sub", temp.Path() + "/Data/SUB2");
    temp.WriteFile("Data/SUB/File.txt", "second");
    std::string osPath;
    ASSERT_TRUE(dir.MakeOsPath("sub/file.txt", osPath));
    EXPECT_EQ(osPath, temp.Path() + "/Data/SUB/File.txt");
    EXPECT_TRUE(dir.ExistFile("sub/file.txt"));

    // A remembered file spelling renamed behind the engine's back is listed again.
    std::filesystem::rename(temp.Path() + "/Data/SUB/File.txt", temp.Path() + "/Data/SUB/FILE.TXT");
    ASSERT_TRUE(dir.MakeOsPath("sub/file.txt", osPath));
    EXPECT_EQ(osPath, temp.Path() + "/Data/SUB/FILE.TXT");

    std::filesystem::rename(temp.Path() + "/Data", temp.Path() + "/DATA");
    temp.WriteFile("DATA/top.txt", "top");
    EXPECT_EQ(ReadAll(dir, "Top.txt"), "top");
    std::filesystem::remove_all(temp.Path() + "/DATA");
    EXPECT_FALSE(dir.ExistFile("top.txt"));
}

// Opens from several threads while the engine keeps changing the folder beside the mount, forgetting the
// remembered spellings again and again: every open finds the one file the name means.
TEST(ResolvedFolders, ThreadsShareTheRememberedFolders) {
    platform::ForgetAllResolvedFolders();
    cvtest::TempDir temp;
    temp.WriteFile("Maps/level.txt", "level");
    DirectoryWin32 dir(String(temp.Path()) + "/maps", false);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    std::atomic<int> read{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                const String text = ReadAll(dir, "LEVEL.txt");
                if (text == "level")
                    ++read;
                else if (text == "<cannot open>")
                    ++failed;
                else
                    ++wrong;
            }
        });
    for (int i = 0; i < 50; ++i) {
        const std::string other = temp.Path() + "/Other" + std::to_string(i);
        platform::MakeFolder(other);
        platform::RemoveTree(other);
    }
    stop = true;
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_GT(read, 0);
}

} // namespace
