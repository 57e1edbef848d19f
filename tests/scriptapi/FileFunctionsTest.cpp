// The file functions driven by scripts over a started engine on a temporary game whose pack folder and
// user's save folder are both searched: existence of bare names with the enciphered-script retry, finds,
// permissions, copies and deletes kept inside the game's folders, names taken apart, and the script
// folder that never moves the process's working folder.
#include "app/platform/Platform.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "scriptapi/ScriptFolder.h"
#include "tests/scriptapi/StartedEngineTest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace cvtest {
namespace {

class FileFunctions : public StartedEngineTest {
protected:
    void PrepareGame() override {
        Temp().WriteFile("game/Pack/default/intro.lenc", "enciphered");
        Temp().WriteFile("game/Pack/default/menu.lua", "-- menu");
        Temp().WriteFile("game/Pack/default/notes.txt", "pack notes");
        Temp().WriteFile("game/Pack/default/hero.prop", "not loaded");
        Temp().WriteFile("documents/Corvalen Games/game/slot1.save", "saved");
        Temp().WriteFile("documents/Corvalen Games/game/boot.LENC", "enciphered");
        Temp().WriteFile("outside/secret.txt", "not the game's");
    }
    void TearDown() override {
        ResetScriptFolder();
        StartedEngineTest::TearDown();
    }
    std::string Pack() const { return Temp().Path() + "/game/Pack/default/"; }
    std::string Save() const { return Temp().Path() + "/documents/Corvalen Games/game/"; }
    static bool Writable(const std::string& path) { return platform::CanWrite(path); }
};

} // namespace

// The standard folders: location 2 home, 1 project, 0 user; "current" is where the last find looked.
TEST_F(FileFunctions, StandardFolders) {
    const std::string root = Temp().Path();
    EXPECT_EQ(Run("return FileGetHomeDirectory()"), root + "/game/Pack/default/");
    EXPECT_EQ(Run("return FileGetProjectDirectory()"), root + "/game/Pack/");
    EXPECT_EQ(Run("return FileGetUserDirectory()"), root + "/documents/Corvalen Games/game/");
    EXPECT_EQ(Run("FileFindFirst('*.txt', 'nowhere') return FileGetWorkingDirectory()"),
              root + "/game/Pack/default/");
    EXPECT_EQ(Run("return FileCompleteName('slot1.save')"),
              root + "/documents/Corvalen Games/game/slot1.save");
    EXPECT_EQ(Run("return FileCompleteName('notes.txt')"), root + "/game/Pack/default/notes.txt");
    EXPECT_EQ(Run("return FileCompleteName('missing.txt')"), "missing.txt");
    EXPECT_EQ(Run("return tostring(FileIsLastErrorCorruptSaveFile())"), "false");
    EXPECT_EQ(Run("return select('#', FileClearLastErrorCorruptSaveFile(1, 2))"), "0");
}

// Only the bare file name counts, in every searched folder; a missing ".lua" script, in any case of
// its extension, is found as ".lenc"; other extensions are not retried.
TEST_F(FileFunctions, ExistsOnBareNamesWithTheEncipheredRetry) {
    struct Case {
        const char* name;
        const char* found;
    };
    const Case cases[] = {
        {"'notes.txt'", "true"},
        {"'slot1.save'", "true"},
        {"'NOTES.TXT'", "true"},
        {"'far\\\\away/notes.txt'", "true"},
        {"'no\\\\such\\\\folder\\\\slot1.save'", "true"},
        {"'menu.lua'", "true"},
        {"'intro.lua'", "true"},
        {"'intro.LUA'", "true"},
        {"'scripts/intro.Lua'", "true"},
        {"'boot.lua'", "true"},
        {"'intro.txt'", "false"},
        {"'intro'", "false"},
        {"'missing.lua'", "false"},
        {"''", "false"},
        {"nil", "false"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(std::string("return tostring(FileExists(") + c.name + "))"), c.found) << c.name;
        EXPECT_EQ(Platform::GetStorageAccessNesting(), 0) << c.name;
    }
}

// A find in an unknown folder searches the home folder; a known folder name is searched instead.
TEST_F(FileFunctions, FindFirstAndNext) {
    EXPECT_EQ(Run("return FileFindFirst('*.txt', 'nowhere')"), "notes.txt");
    EXPECT_EQ(Run("return FileFindNext('*.txt')"), "nil");
    EXPECT_EQ(Run("return FileFindFirst('*.save', '')"), "nil");
    EXPECT_EQ(Run("return FileFindFirst('*.zip', 'nowhere')"), "nil");
    EXPECT_EQ(Platform::GetStorageAccessNesting(), 0);
}

// Copy and delete go through the file system's own checks: names that climb out with ".." or are
// absolute outside the mounted folders change nothing.
TEST_F(FileFunctions, CopyAndDeleteStayInsideTheGame) {
    Run("FileCopy('notes.txt', 'copy.txt')");
    EXPECT_EQ(Temp().ReadFile("game/Pack/default/copy.txt"), "pack notes");
    EXPECT_EQ(Run("return tostring(FileExists('copy.txt'))"), "true");
    Run("FileDelete('copy.txt')");
    EXPECT_FALSE(platform::PathExists(Pack() + "copy.txt"));

    Run("FileCopy('notes.txt', '../../../outside/stolen.txt')");
    EXPECT_FALSE(platform::PathExists(Temp().Path() + "/outside/stolen.txt"));
    Run("FileCopy('notes.txt', '" + Temp().Path() + "/outside/stolen.txt')");
    EXPECT_FALSE(platform::PathExists(Temp().Path() + "/outside/stolen.txt"));
    Run("FileDelete('../../../outside/secret.txt')");
    Run("FileDelete('" + Temp().Path() + "/outside/secret.txt')");
    EXPECT_EQ(Temp().ReadFile("outside/secret.txt"), "not the game's");
    Run("FileDelete('missing.txt')");
    EXPECT_EQ(Platform::GetStorageAccessNesting(), 0);
}

// A resource's file changes its write permission; the preference set's file keeps its own.
TEST_F(FileFunctions, PermissionsSpareThePreferences) {
    Run("FileMakeReadOnly('hero.prop')");
    EXPECT_FALSE(Writable(Pack() + "hero.prop"));
    Run("FileMakeWriteable('HERO.prop')");
    EXPECT_TRUE(Writable(Pack() + "hero.prop"));
    Run("FileMakeReadOnly('missing.prop')");

    ASSERT_EQ(Run("return tostring(SavePrefs())"), "true");
    const std::string prefs = Save() + "prefs.prop";
    ASSERT_TRUE(Writable(prefs));
    Run("FileMakeReadOnly(GetPreferences())");
    Run("FileMakeReadOnly('prefs.prop')");
    EXPECT_TRUE(Writable(prefs));
    ASSERT_EQ(::chmod(prefs.c_str(), 0444), 0);
    Run("FileMakeWriteable('prefs.prop')");
    EXPECT_FALSE(Writable(prefs));
    EXPECT_EQ(Platform::GetStorageAccessNesting(), 0);
}

// Both separators; only the text after the last '.' is the extension.
TEST_F(FileFunctions, NamesTakenApart) {
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"FileGetFileName('a\\\\b/c.txt')", "b/c.txt"},
        {"FileGetFileName('a/b/c.txt')", "c.txt"},
        {"FileGetFileName('a\\\\b\\\\c.txt')", "c.txt"},
        {"FileGetFileName('c.txt')", "c.txt"},
        {"FileSetExtention('a.b.lua', 'lenc')", "a.b.lenc"},
        {"FileSetExtention('readme', 'txt')", "readme.txt"},
        {"FileSetExtention('dir\\\\save.dat', 'bak')", "dir\\save.bak"},
        {"FileSetExtention('x.', 'y')", "x.y"},
        {"FileStripExtention('a.b.lua')", "a.b"},
        {"FileStripExtention('readme')", "readme"},
        {"FileStripExtention('scripts/menu.lua')", "scripts/menu"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(std::string("return ") + c.call), c.result) << c.call;
}

// The script folder moves; the process's working folder stays. A folder that is not there is an error
// on the console and changes nothing.
TEST_F(FileFunctions, SetCWDMovesOnlyTheScriptFolder) {
    const std::string started = platform::GetCurrentFolder();
    EXPECT_EQ(GetScriptFolder(), started);
    const std::string outside = platform::RealPath(Temp().Path() + "/outside");
    Run("FileSetCWD('" + Temp().Path() + "\\\\outside')");
    EXPECT_EQ(GetScriptFolder(), outside);
    EXPECT_EQ(platform::GetCurrentFolder(), started);
    EXPECT_EQ(Run("return tostring(FileExistsGlobal('secret.txt'))"), "true");
    EXPECT_EQ(Run("return tostring(FileExistsGlobal('SECRET.TXT'))"), "true");
    EXPECT_EQ(Run("return tostring(FileExistsGlobal('sec*.t?t'))"), "true");
    EXPECT_EQ(Run("return tostring(FileExistsGlobal('*.lua'))"), "false");
    Run("FileSetCWD('no such folder')");
    EXPECT_EQ(GetScriptFolder(), outside);
    const ConsoleLineRecord refused = ConsoleBase::Get().GetLastLine();
    EXPECT_EQ(refused.mLevel, 0);
    EXPECT_EQ(refused.mChannel, "");
    EXPECT_NE(refused.mText.find("no such folder"), std::string::npos) << refused.mText;
    Run("FileSetCWD('secret.txt')");
    EXPECT_EQ(GetScriptFolder(), outside);
    Run("FileSetCWD('..')");
    EXPECT_EQ(GetScriptFolder(), platform::RealPath(Temp().Path()));
}

// Anywhere on the disk: wildcards in the last part only, 260 bytes or more never match.
TEST_F(FileFunctions, ExistsGlobal) {
    const std::string root = Temp().Path();
    struct Case {
        std::string path;
        const char* found;
    };
    const Case cases[] = {
        {root + "/outside/secret.txt", "true"},
        {root + "\\\\outside\\\\secret.txt", "true"},
        {root + "/outside", "true"},
        {root + "/outside/*", "true"},
        {root + "/outside/*.dat", "false"},
        {root + "/out*/secret.txt", "false"},
        {root + "/outside/secret.txt.old", "false"},
        {root + "/game/Pack/default/m?nu.lua", "true"},
        {"", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run("return tostring(FileExistsGlobal('" + c.path + "'))"), c.found) << c.path;
    const std::string padded = root + "/outside/" + std::string(300, '.') + "/../secret.txt";
    EXPECT_EQ(Run("return tostring(FileExistsGlobal('" + padded + "'))"), "false");
}

} // namespace cvtest
