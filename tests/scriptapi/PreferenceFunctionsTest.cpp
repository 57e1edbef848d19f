// The engine's preferences from scripts over a started engine on a temporary game: a script finds the
// preference set, makes and changes a key through it, and writes the user's file, which holds the key.
#include "tests/app/AppTestSupport.h"
#include "tests/app/PrefsTestSupport.h"

#include "app/GameEngine.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <gtest/gtest.h>

namespace cvtest {
namespace {

class PreferenceFunctions : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(GameEngine::Initialize(""));
        if (!ScriptManager::GetState())
            ScriptManager::Initialize();
    }

    std::string UserFile() const { return Temp().Path() + "/documents/Corvalen Games/game/prefs.prop"; }

    // Runs code on the script state and gives its first result as text ("error: ..." on failure).
    static std::string Run(const std::string& code) {
        lua_State* const L = ScriptManager::GetState();
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tostring(L, -1);
        else
            result = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                          : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "nil");
        lua_settop(L, top);
        return result;
    }
};

} // namespace

// The demo's way of counting runs: read, make or change the key, write the user's preferences.
TEST_F(PreferenceFunctions, CountRunsThroughThePreferences) {
    const std::string countRun =
        "local prefs = GetPreferences()\n"
        "local runs = (PropertyGet(prefs, 'Run Count') or 0) + 1\n"
        "if PropertyExists(prefs, 'Run Count') then PropertySet(prefs, 'Run Count', runs)\n"
        "else PropertyCreate(prefs, 'Run Count', 'int', runs) end\n"
        "return tostring(SavePrefs()) .. runs";
    EXPECT_EQ(Run("return tostring(GetPreferences() == GetPreferences())"), "true");
    EXPECT_EQ(Run(countRun), "true1");
    EXPECT_EQ(Run(countRun), "true2");
    PropertySetPtr user = ReadPropFile(UserFile());
    ASSERT_NE(user, nullptr);
    int32_t runs = 0;
    EXPECT_TRUE(user->GetKeyValue(Symbol("Run Count"), runs));
    EXPECT_EQ(runs, 2);
}

} // namespace cvtest
