// A started engine on a temporary game with its script state, for the script functions that reach the
// engine's services, and a runner that gives a script's first result as text.
#pragma once
#include "tests/app/AppTestSupport.h"

#include "app/GameEngine.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <gtest/gtest.h>
#include <string>

namespace cvtest {

class StartedEngineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PrepareGame();
        ASSERT_TRUE(GameEngine::Initialize(""));
        if (!ScriptManager::GetState())
            ScriptManager::Initialize();
    }
    // Puts files into the game before the engine starts.
    virtual void PrepareGame() {}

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

} // namespace cvtest
