// Loading script files: enciphered before plain, only from the game's own folders, damaged files
// failing cleanly; and DoFile with its reports, current name and agent set-up references.
#include "tests/script/ScriptHostFixture.h"

#include "filesys/CVArchive.h"
#include "filesys/DirectoryWin32.h"

#include "foundation/DArray.h"
#include "foundation/String.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <initializer_list>
#include <string>

using cvtest::GameFolder;
using cvtest::ScriptHostTest;
using ::testing::HasSubstr;

namespace {

struct LoadResult {
    int status;
    std::string text; // the chunk's first result, or the error message
};

LoadResult Load(const char* path) {
    lua_State* const L = ScriptManager::GetState();
    LoadResult r{ScriptManager::LoadFile(L, path), ""};
    if (r.status == 0 && lua_pcall(L, 0, 1, 0) != 0)
        r.status = -1;
    if (const char* text = lua_tostring(L, -1))
        r.text = text;
    lua_settop(L, 0);
    return r;
}

// A name to load and what loading it gives: the status and a part of the text (result or error).
struct LoadCase {
    const char* path;
    int status;
    const char* text;
};

// Loads every case's name; `context` says in a failure which set-up the cases ran in.
void ExpectLoads(std::initializer_list<LoadCase> cases, const std::string& context = "") {
    for (const LoadCase& c : cases) {
        const LoadResult r = Load(c.path);
        EXPECT_EQ(r.status, c.status) << context << c.path << ": " << r.text;
        EXPECT_THAT(r.text, HasSubstr(c.text)) << context << c.path;
    }
}

} // namespace

// Every way a name can be found, or not, in a game with a pack folder and a save folder.
TEST_F(ScriptHostTest, LoadFileCases) {
    // 21 bytes: two whole blocks are enciphered, the last five bytes stay plain.
    const std::string odd = "return 'enciphered!' ";
    ASSERT_EQ(odd.size() % 8, 5u);
    WriteEnciphered(GameFolder::ePack, "both.lenc", odd);
    WriteFile(GameFolder::ePack, "both.lua", "return 'plain'");
    WriteFile(GameFolder::ePack, "plain.lua", "return 'plain only'");
    WriteEnciphered(GameFolder::ePack, "sub/deep.lenc", "return 'deep'");
    WriteEnciphered(GameFolder::ePack, "compiled.lenc", cvtest::DumpChunk("return 'precompiled'"));
    WriteEnciphered(GameFolder::ePack, "syntax.lenc", "return = 1");
    WriteEnciphered(GameFolder::ePack, "runtime.lenc", "local t\nreturn t.x");
    WriteEnciphered(GameFolder::ePack, "named.lenc", "return 'named'");
    // Damaged data: a chunk header followed by a name longer than the file, the same with a length no
    // block can have, a chunk cut short, and noise that is neither text nor chunk.
    const std::string header("\x1bLua\x51\x00\x01\x04\x04\x04\x04\x00", 12);
    WriteEnciphered(GameFolder::ePack, "damaged.lenc", header + std::string("\x40\x00\x00\x00", 4) + "abc");
    WriteEnciphered(GameFolder::ePack, "huge.lenc", header + std::string(40, '\xA5'));
    WriteEnciphered(GameFolder::ePack, "truncated.lenc", cvtest::DumpChunk("return 1, 2, 3").substr(0, 30));
    WriteFile(GameFolder::ePack, "noise.lua", std::string("\x01\xff\x7f\x00garbage", 11));
    // The save folder is written by users: nothing there may load, plain, enciphered or precompiled.
    WriteFile(GameFolder::eSave, "saved.lua", "return 'from the save folder'");
    WriteEnciphered(GameFolder::eSave, "savedlenc.lenc", "return 'from the save folder'");
    WriteFile(GameFolder::eSave, "savedchunk.lua", cvtest::DumpChunk("return 'from the save folder'"));
    // A save-folder copy does not hide the game's own plain file.
    WriteEnciphered(GameFolder::eSave, "shadowed.lenc", "return 'save'");
    WriteFile(GameFolder::ePack, "shadowed.lua", "return 'game'");
    mpPack->ScanSubdirectories();
    ScriptManager::Initialize();

    ExpectLoads({
        {"both.lua", 0, "enciphered!"},
        {"BOTH.LUA", 0, "enciphered!"},
        {"both.lenc", 0, "enciphered!"},
        {"plain.lua", 0, "plain only"},
        {"deep.lua", 0, "deep"},
        {"sub/deep.lua", 0, "deep"},
        {"named", 0, "named"},
        {"compiled.lua", 0, "precompiled"},
        {"missing.lua", ScriptManager::kStatusNoFile, "cannot read missing.lua: "},
        {"syntax.lua", LUA_ERRSYNTAX, "[string \"syntax.lua\"]:1:"},
        {"runtime.lua", -1, "[string \"runtime.lua\"]:2: attempt to index"},
        {"damaged.lua", LUA_ERRSYNTAX, "damaged.lua: unexpected end in precompiled chunk"},
        {"huge.lua", LUA_ERRSYNTAX, "huge.lua: unexpected end in precompiled chunk"},
        {"truncated.lua", LUA_ERRSYNTAX, "unexpected end in precompiled chunk"},
        {"noise.lua", LUA_ERRSYNTAX, "noise.lua"},
        {"saved.lua", ScriptManager::kStatusNoFile, "user-writable"},
        {"savedlenc.lua", ScriptManager::kStatusNoFile, "user-writable"},
        {"savedchunk.lua", ScriptManager::kStatusNoFile, "user-writable"},
        {"shadowed.lua", 0, "game"},
        {"../pack/plain.lua", ScriptManager::kStatusNoFile, "cannot read"},
    });
    // An absolute path into the save folder is refused as well.
    const std::string absolute = mTemp.Path() + "/save/saved.lua";
    EXPECT_THAT(Load(absolute.c_str()).text, HasSubstr("user-writable"));
}

// The archives of the save folder are mounted under it: their scripts are the user's as well.
TEST_F(ScriptHostTest, ArchiveInTheSaveFolder) {
    WriteFile(GameFolder::ePack, "source/inarchive.lua", "return 'from a save archive'");
    mpPack->ScanSubdirectories();
    // The writer keeps its temporary files in the global folder's slot.
    mFs.SetLocation(FileSysBase::eLocation_Global, mpPack);
    {
        CVArchive archive;
        archive.Open(String(mTemp.Path() + "/save/extra.cvarch"));
        ASSERT_TRUE(archive.QueueFile(String(mTemp.Path() + "/pack/source/inarchive.lua"),
                                      String(mTemp.Path() + "/pack/"), false));
        ASSERT_EQ(archive.Build(nullptr, nullptr), CVArchive::eBuildDone);
    }
    // Only the archive holds the script now.
    std::filesystem::remove(mTemp.Path() + "/pack/source/inarchive.lua");
    mFs.SetLocation(FileSysBase::eLocation_Global, nullptr);
    const FileSys_Directory::MountKind kinds[] = {CVArchive::GetMountKind()};
    FileSys_Directory::SetMountKinds(kinds, 1);
    mpSave->MountArchives();
    FileSys_Directory::SetMountKinds(nullptr, 0);
    ASSERT_EQ(mpSave->GetChildCount(), 1);
    ASSERT_NE(mFs.FindDirectoryOfFile(String("inarchive.lua")), nullptr);
    ScriptManager::Initialize();

    for (const char* path : {"inarchive.lua", "INARCHIVE.LUA"})
        EXPECT_THAT(Load(path).text, HasSubstr("user-writable")) << path;
}

// A save folder kept inside the game folder (the launch option that places it anywhere): its files are
// also reached through the game folder's own sub-folder, by a bare name, by a name with the folder part
// and by an absolute name, and none of them may load.
TEST_F(ScriptHostTest, SaveFolderInsideTheGameFolder) {
    WriteFile(GameFolder::ePack, "saves/evil.lua", "return 'from the save folder'");
    WriteEnciphered(GameFolder::ePack, "saves/evilenc.lenc", "return 'from the save folder'");
    WriteFile(GameFolder::ePack, "game.lua", "return 'game'");
    mpPack->ScanSubdirectories();
    DirectoryWin32 saves(String(mTemp.Path() + "/pack/saves"), false);
    mFs.SetLocation(FileSysBase::eLocation_Save, &saves);
    mFs.AddDirectory(&saves, false);
    ScriptManager::Initialize();

    const std::string absolute = mTemp.Path() + "/pack/saves/evil.lua";
    ExpectLoads({
        {"evil.lua", ScriptManager::kStatusNoFile, "user-writable"},
        {"saves/evil.lua", ScriptManager::kStatusNoFile, "user-writable"},
        {"SAVES\\EVIL.LUA", ScriptManager::kStatusNoFile, "user-writable"},
        {"saves/evilenc.lua", ScriptManager::kStatusNoFile, "user-writable"},
        {absolute.c_str(), ScriptManager::kStatusNoFile, "user-writable"},
        {"game.lua", 0, "game"},
    });
    ScriptManager::Shutdown();
    mFs.SetLocation(FileSysBase::eLocation_Save, mpSave);
}

// The save folder inside the game folder, named by a path spelt another way than the game folder's
// own sub-folder ("./", "//", "x/..", a symbolic link to it): where the folders lie on the disk decides,
// not how their paths read. A file of the game folder that is a link into the save folder is the
// save folder's too; the game's own script still loads.
TEST_F(ScriptHostTest, SaveFolderInsideTheGameFolderAnySpelling) {
    WriteFile(GameFolder::ePack, "saves/evil.lua", "return 'from the save folder'");
    WriteFile(GameFolder::ePack, "x/.keep", "");
    WriteFile(GameFolder::ePack, "game.lua", "return 'game'");
    const std::string root = mTemp.Path();
    std::filesystem::create_directory_symlink(root + "/pack/saves", root + "/savelink");
    std::filesystem::create_symlink(root + "/save/linked.lua", root + "/pack/linked.lua");
    WriteFile(GameFolder::eSave, "linked.lua", "return 'from the save folder'");
    mpPack->ScanSubdirectories();
    for (const std::string& spelling : {root + "/pack/./saves", root + "/pack//saves",
                                        root + "/pack/x/../saves", root + "/savelink", root + "/savelink/"}) {
        DirectoryWin32 saves{String(spelling), false};
        mFs.SetLocation(FileSysBase::eLocation_Save, &saves);
        mFs.AddDirectory(&saves, false);
        ScriptManager::Initialize();
        ExpectLoads({{"evil.lua", ScriptManager::kStatusNoFile, "user-writable"},
                     {"saves/evil.lua", ScriptManager::kStatusNoFile, "user-writable"},
                     {"game.lua", 0, "game"}},
                    spelling + " ");
        ScriptManager::Shutdown();
        mFs.RemoveDirectory(&saves);
    }
    mFs.SetLocation(FileSysBase::eLocation_Save, mpSave);
    ScriptManager::Initialize();
    const LoadResult linked = Load("linked.lua");
    EXPECT_EQ(linked.status, ScriptManager::kStatusNoFile) << linked.text;
    EXPECT_THAT(linked.text, HasSubstr("user-writable"));
}

// A game started from its own medium keeps its saves in the game folder: the save folder is then the
// game folder itself (searched before it), and the game's scripts still load. A game kept inside the
// user's save folder is the game's too.
TEST_F(ScriptHostTest, SaveFolderThatHoldsTheGame) {
    WriteFile(GameFolder::eSave, "medium.lua", "return 'medium'");
    WriteFile(GameFolder::eSave, "game/inner.lua", "return 'inner'");
    DirectoryWin32 install(String(mTemp.Path() + "/save"), false);
    mFs.SetLocation(FileSysBase::eLocation_Install, &install);
    mFs.AddDirectory(&install, false);
    ScriptManager::Initialize();
    EXPECT_EQ(Load("medium.lua").text, "medium");

    mFs.SetLocation(FileSysBase::eLocation_Install, nullptr);
    mFs.RemoveDirectory(&install);
    DirectoryWin32 inner(String(mTemp.Path() + "/save/game"), false);
    mFs.SetLocation(FileSysBase::eLocation_Pack, &inner);
    mFs.AddDirectory(&inner, true);
    EXPECT_EQ(Load("inner.lua").text, "inner");
    EXPECT_THAT(Load("medium.lua").text, HasSubstr("user-writable"));
    ScriptManager::Shutdown();
    mFs.SetLocation(FileSysBase::eLocation_Pack, mpPack);
}

// The library's file loaders all go through the engine's: dofile, loadfile and require.
TEST_F(ScriptHostTest, LibraryLoadersUseTheEngineLoader) {
    WriteEnciphered(GameFolder::ePack, "module.lenc", "loads = (loads or 0) + 1 return 'module'");
    WriteFile(GameFolder::eSave, "evil.lua", "pwned = true");
    ScriptManager::Initialize();
    struct Case {
        const char* code;
        const char* result;
    };
    const Case cases[] = {
        {"return dofile('module.lua')", "module"},
        {"return loadfile('module.lua')()", "module"},
        {"return require('module.lua')", "module"},
        {"return require('module.lua') .. loads", "module3"},
        {"return select(2, loadfile('evil.lua'))", "cannot read evil.lua: it lies in a user-writable folder"},
        {"return tostring(pcall(require, 'evil.lua')) .. tostring(pwned)", "falsenil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.code), c.result) << c.code;
}

namespace {

// The script host's current script name, as a script function would give it to a save.
int CurrentScriptNameForTest(lua_State* L) {
    const String& name = ScriptManager::GetCurrentScriptName();
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

} // namespace

// A file is the current script while it runs, so a save made from inside the boot script names the
// boot script (and not the file before it, or nothing); a file that fails halfway gives the name back.
TEST_F(ScriptHostTest, DoFileIsTheCurrentScriptWhileItRuns) {
    WriteFile(GameFolder::ePack, "earlier.lua", "x = 1");
    WriteFile(GameFolder::ePack, "boot.lua", "seenByBoot = CurrentScriptName()");
    WriteFile(GameFolder::ePack, "halfway.lua",
              "seenHalfway = CurrentScriptName()\nlocal nothing = nil\nnothing.x = 1");
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    ASSERT_NE(L, nullptr);
    lua_pushcfunction(L, &CurrentScriptNameForTest);
    lua_setglobal(L, "CurrentScriptName");
    ASSERT_TRUE(ScriptManager::DoFile(String("earlier.lua")));
    ASSERT_TRUE(ScriptManager::DoFile(String("boot.lua")));
    EXPECT_EQ(Eval("return seenByBoot"), "boot.lua");
    EXPECT_FALSE(ScriptManager::DoFile(String("halfway.lua")));
    EXPECT_EQ(Eval("return seenHalfway"), "halfway.lua");
    EXPECT_EQ(ScriptManager::GetCurrentScriptName(), "boot.lua");
    TakeLines();
}

// DoFile runs a file, keeps its name, reports a failure once and adds the "OnSetupAgent" reference of
// every file, even a file that defines none.
TEST_F(ScriptHostTest, DoFile) {
    WriteEnciphered(GameFolder::ePack, "first.lenc", "function OnSetupAgent() return 1 end");
    WriteEnciphered(GameFolder::ePack, "second.lenc", "x = 2");
    WriteEnciphered(GameFolder::ePack, "broken.lenc", "x = = 3");
    ScriptManager::Initialize();
    TakeLines();

    EXPECT_TRUE(ScriptManager::DoFile(String("first.lua")));
    EXPECT_TRUE(ScriptManager::DoFile(String("second.lua")));
    EXPECT_EQ(ScriptManager::GetCurrentScriptName(), "second.lua");
    EXPECT_FALSE(ScriptManager::DoFile(String("broken.lua")));
    EXPECT_FALSE(ScriptManager::DoFile(String("missing.lua")));
    EXPECT_EQ(ScriptManager::GetCurrentScriptName(), "second.lua");
    const std::vector<std::string> reports = TakeReports("ScriptOutput");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_THAT(reports[0], HasSubstr("broken.lua\"]:1:"));
    EXPECT_THAT(reports[1], HasSubstr("cannot read missing.lua"));

    // Four files, four references: the first file's function for each, as "OnSetupAgent" stayed.
    lua_State* const L = ScriptManager::GetState();
    const DArray<int32_t>& callbacks = ScriptManager::GetAgentSetupCallbacks();
    ASSERT_EQ(callbacks.GetSize(), 4);
    lua_getglobal(L, "OnSetupAgent");
    for (int32_t ref : callbacks) {
        lua_rawgeti(L, LUA_GLOBALSINDEX, ref);
        EXPECT_TRUE(lua_rawequal(L, -1, -2));
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    EXPECT_EQ(lua_gettop(L), 0);

    // Without any "OnSetupAgent" the slot holds no reference; a new state starts an empty list.
    ScriptManager::Initialize();
    EXPECT_EQ(ScriptManager::GetAgentSetupCallbacks().GetSize(), 0);
    EXPECT_TRUE(ScriptManager::DoFile(String("second.lua")));
    ASSERT_EQ(ScriptManager::GetAgentSetupCallbacks().GetSize(), 1);
    EXPECT_EQ(ScriptManager::GetAgentSetupCallbacks()[0], ScriptManager::kNoRef);
    EXPECT_EQ(Eval("return _cvbCollectGlobals"), "false");
}

// The enciphered form: the test the preference scripts use, and what the loader also accepts plain.
TEST_F(ScriptHostTest, ScriptExistence) {
    WriteEnciphered(GameFolder::ePack, "shipped.lenc", "");
    WriteFile(GameFolder::ePack, "working.lua", "");
    WriteFile(GameFolder::eSave, "user.lenc", "");
    struct Case {
        const char* name;
        bool enciphered;
        bool loadable;
    };
    const Case cases[] = {
        {"shipped.lua", true, true},   {"working.lua", false, true}, {"user.lua", true, false},
        {"missing.lua", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScriptManager::EncryptedVariantExists(String(c.name)), c.enciphered) << c.name;
        EXPECT_EQ(ScriptManager::ScriptFileExists(String(c.name)), c.loadable) << c.name;
    }
}
