// A started engine on a temporary game with its script state, for the script functions that reach the
// engine's services, a runner that gives a script's first result as text, and the count of the errors
// reported since.
#pragma once
#include "tests/app/AppTestSupport.h"

#include "app/GameEngine.h"
#include "foundation/Console.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <algorithm>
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
        mConsoleMark = ConsoleBase::Get().GetTotalLines();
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

    // Level-0 lines of the channel reported since the engine started, as far as the console keeps them.
    size_t ErrorsOn(const std::string& channel) const {
        const ConsoleBase& console = ConsoleBase::Get();
        const uint64_t total = console.GetTotalLines();
        const uint64_t first = total - console.GetLineCount();
        size_t count = 0;
        for (uint64_t line = std::max(mConsoleMark, first); line < total; ++line) {
            const ConsoleLineRecord record = console.GetLine(uint32_t(line - first));
            count += record.mLevel == eConsoleError && record.mChannel == channel;
        }
        return count;
    }

private:
    uint64_t mConsoleMark = 0;
};

} // namespace cvtest
