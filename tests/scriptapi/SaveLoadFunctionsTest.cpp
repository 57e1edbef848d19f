// The save-game script functions over the script functions' test game: saves by name and numbered saves
// in the save folder, load and new-game requests, the run-time sets saves carry, the user's files and
// the storage hooks this platform leaves empty.
#include "tests/scriptapi/ScriptApiFixture.h"

#include "app/GameEngine.h"
#include "game/SaveGame.h"
#include "object/RuntimePropertySets.h"
#include "script/ScriptManager.h"

#include <algorithm>
#include <filesystem>

namespace cvtest {
namespace {

class SaveLoadFunctions : public ScriptApiTest {
protected:
    SaveLoadFunctions() {
        GetMetaClassDescription<SaveGame>();
        // The game's script, which every save records.
        WriteFile(GameFolder::ePack, "game.lua", "");
        ScriptManager::SetCurrentScriptName(String("game.lua"));
    }
    ~SaveLoadFunctions() override {
        ScriptManager::SetCurrentScriptName(String());
        SaveGame::RequestLoad(String());
        GameEngine::SetRenderDelay(0);
    }
    std::vector<std::string> SaveFiles() const {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(mTemp.Path() + "/save"))
            if (e.path().filename() != ".keep")
                files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

} // namespace

// SaveGame keeps the file-name part of the name with the extension "save" and answers it; an empty name
// saves nothing and gives nil.
TEST_F(SaveLoadFunctions, SaveGameNamesTheFile) {
    EXPECT_EQ(Eval("return SaveGame('C:\\\\x\\\\slot.dat')"), "slot.save");
    EXPECT_EQ(Eval("return SaveGame('plain', false)"), "plain.save");
    EXPECT_EQ(Eval("return tostring(SaveGame(''))"), "nil");
    EXPECT_EQ(SaveFiles(), (std::vector<std::string>{"plain.save", "slot.save"}));
}

// Numbered saves count up from the highest number of the base's saves in the save folder, with at least
// two digits; a name already numbered gives its base; a file without " - " counts only by its leading
// digits.
TEST_F(SaveLoadFunctions, SaveGameIncrementalCountsUp) {
    struct Case {
        std::vector<std::string> present;
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {{}, "Chapter", "Chapter - 01.save"},
        {{"Chapter - 07.save", "Chapter - 12.save"}, "Chapter", "Chapter - 13.save"},
        {{"Chapter - 07.save"}, "Chapter - 05.save", "Chapter - 08.save"},
        {{"Chapter - 99.save"}, "Chapter", "Chapter - 100.save"},
        {{"Chapter.save", "Chapter - x.save"}, "Chapter", "Chapter - 01.save"},
        {{"Chapter - 99999999999.save"}, "Chapter", "Chapter - 1000000000.save"},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(mTemp.Path() + "/save");
        std::filesystem::create_directory(mTemp.Path() + "/save");
        for (const std::string& file : c.present)
            WriteFile(GameFolder::eSave, file, "x");
        EXPECT_EQ(Eval(std::string("return SaveGameIncremental('") + c.text + "')"), c.result) << c.text;
        if (*c.result) {
            EXPECT_TRUE(std::filesystem::is_regular_file(mTemp.Path() + "/save/" + c.result)) << c.text;
        }
    }
}

// LoadGame with a name queues it and holds back three frames of drawing; with an empty name it leaves a
// pending request as it is. NewGame always replaces the request: an empty one cancels it.
TEST_F(SaveLoadFunctions, LoadAndNewGameRequests) {
    GameEngine::SetRenderDelay(1);
    Eval("LoadGame('slot1')");
    EXPECT_EQ(SaveGame::GetPendingLoad(), String("slot1"));
    EXPECT_EQ(GameEngine::GetRenderDelay(), 3);
    GameEngine::SetRenderDelay(7);
    Eval("LoadGame('')");
    EXPECT_EQ(SaveGame::GetPendingLoad(), String("slot1"));
    EXPECT_EQ(GameEngine::GetRenderDelay(), 7) << "a longer delay stays";
    Eval("NewGame('')");
    EXPECT_EQ(SaveGame::GetPendingLoad(), String());
    Eval("NewGame('intro.lua')");
    EXPECT_EQ(SaveGame::GetPendingLoad(), String("intro.lua"));
}

// NewGame("_boot.lua") starts the scripts afresh from that script with the global "loaded" false; a saved
// game loaded starts them with "loaded" true.
TEST_F(SaveLoadFunctions, NewGameAndLoadGameRestartTheScripts) {
    WriteFile(GameFolder::ePack, "_boot.lua", "booted = true\n");
    Eval("NewGame('_boot.lua')");
    EXPECT_TRUE(SaveGame::Update());
    EXPECT_EQ(ScriptManager::GetState(), nullptr);
    ScriptManager::Update();
    EXPECT_EQ(Eval("return tostring(booted) .. ' ' .. tostring(loaded)"), "true false");

    ASSERT_TRUE(ScriptManager::DoFile(String("_boot.lua")));
    EXPECT_EQ(Eval("return SaveGame('slot1')"), "slot1.save");
    Eval("LoadGame('slot1')");
    EXPECT_TRUE(SaveGame::Update());
    ScriptManager::Update();
    EXPECT_EQ(Eval("return tostring(booted) .. ' ' .. tostring(loaded)"), "true true");
}

// The run-time set of a new name is made empty and marked run-time; a second call gives the same set. The
// clean-up drops a set nothing else holds and keeps its arguments as its results.
TEST_F(SaveLoadFunctions, RuntimePropertySets) {
    EXPECT_EQ(Eval("local a = SaveLoadGetRuntimeProperties('journal.prop')\n"
                   "local b = SaveLoadGetRuntimeProperties('journal.prop')\n"
                   "return tostring(a == b) .. ' ' .. PropertyNumKeys(a) .. ' ' .. "
                   "tostring(PropertySetIsRuntime(a) == a)"),
              "true 0 true");
    EXPECT_TRUE(mCache.ExistObject(String("journal.prop")));
    EXPECT_EQ(Eval("return tostring(SaveLoadGetRuntimeProperties(''))"), "nil");
    EXPECT_EQ(Eval("collectgarbage() return SaveLoadClearRuntimeProperties(4, 'kept')"), "4");
}

// The user's files all go; the platform's storage questions have their fixed answers.
TEST_F(SaveLoadFunctions, UserFilesAndStorageHooks) {
    WriteFile(GameFolder::eSave, "slot1.save", "x");
    WriteFile(GameFolder::eSave, "prefs.prop", "x");
    Eval("SaveLoadRemoveUserFiles()");
    EXPECT_TRUE(SaveFiles().empty());
    EXPECT_EQ(Eval("return tostring(SaveLoadHasAvailableSpace(1e9, 3))"), "true");
    EXPECT_EQ(Eval("return '[' .. SaveLoadGetSystemWriteOpUnderwayMessage() .. ']'"), "[]");
    EXPECT_EQ(Eval("return tostring(SaveLoadCreateBanner())"), "false");
    EXPECT_EQ(Eval("return select('#', SaveLoadPreSave(1, 2))"), "0");
    EXPECT_EQ(Eval("return select('#', SaveLoadPostSave(1))"), "0");
    EXPECT_EQ(Eval("return SaveLoadSetSaveDisplayName('Harbour', 2)"), "Harbour");
    EXPECT_EQ(Eval("return CacheSaveGameImage('kept')"), "kept");
    // A save as SaveGame writes it carries no image.
    EXPECT_EQ(Eval("SaveGame('slot2') return tostring(GetSaveGameImage('slot2'))"), "nil");
}

} // namespace cvtest
