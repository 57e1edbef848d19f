// Reset codes, user bits and hardware exits from scripts: a hardware reset a script asks for restarts
// the engine in the same process, whose start-up script then sees the reset; the user bits survive it;
// suspensions of the exits nest. Also the overlay, network error and ignored platform settings.
#include "app/GameEngine.h"
#include "app/HardwareExit.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "tests/app/AppTestSupport.h"
#include "tests/scriptapi/ScriptApiFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvtest {
namespace {

using SystemResetFunctions = ScriptApiTest;
using SystemResetRestart = EngineTest;

GameEngine::HardwareExit* const* AllExits() {
    static GameEngine::HardwareExit* const exits[] = {
        GameEngine::GetHardwareExit(),        GameEngine::GetHardwareExitPower(),
        GameEngine::GetHardwareExitChannel(), GameEngine::GetHardwareExitDataScreen(),
        GameEngine::GetHardwareExitManual(),
    };
    return exits;
}
constexpr int kExitCount = 5;

// Runs code on the engine's script state (made on first use) and gives its first result as text.
std::string RunOnEngineState(const std::string& code) {
    if (!ScriptManager::GetState())
        ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    const int top = lua_gettop(L);
    std::string result = "nil";
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        result = std::string("error: ") + lua_tostring(L, -1);
    else if (lua_isboolean(L, -1))
        result = lua_toboolean(L, -1) ? "true" : "false";
    else if (lua_tostring(L, -1))
        result = lua_tostring(L, -1);
    lua_settop(L, top);
    return result;
}

// What the scripts saw, cycle by cycle: the start-up script's reset code and user bit 3, then a later
// script's reset code.
std::vector<std::string> gSeen;
int gCycle = 0;
int gFrame = 0;

} // namespace

// Bits 0 to 7 only: other numbers change nothing and read false; fractions are cut toward zero.
TEST_F(SystemResetFunctions, UserBits) {
    const uint32_t saved = GameEngine::GetResetCode();
    GameEngine::SetResetCode(0x10);
    EXPECT_EQ(Eval("SetResetUserBit(3, true) return GetResetUserBit(3)"), "true");
    EXPECT_EQ(GameEngine::GetResetCode(), 0x810u);
    EXPECT_EQ(Eval("SetResetUserBit(8, true) return GetResetUserBit(8)"), "false");
    EXPECT_EQ(Eval("SetResetUserBit(-1, true) return GetResetUserBit(-1)"), "false");
    EXPECT_EQ(GameEngine::GetResetCode(), 0x810u);
    EXPECT_EQ(Eval("SetResetUserBit(7.9, 1) return GetResetUserBit(7)"), "true");
    EXPECT_EQ(GameEngine::GetResetCode(), 0x8810u);
    EXPECT_EQ(Eval("SetResetUserBit(3, false) return GetResetUserBit(3.5)"), "false");
    EXPECT_EQ(Eval("SetResetUserBit(7) return GetResetUserBit('7')"), "false");
    EXPECT_EQ(GameEngine::GetResetCode(), 0x10u);
    EXPECT_EQ(Eval("return GetResetCode()"), "1");
    GameEngine::SetResetCode(0x22);
    EXPECT_EQ(Eval("return GetResetCode()"), "2");
    GameEngine::SetResetCode(saved);
}

// Two suspensions need two resumes, on all five exits; a suspended reset does not act.
TEST_F(SystemResetFunctions, SuspensionsNest) {
    Eval("SuspendSystemExits(true) SuspendSystemExits(true)");
    for (int i = 0; i < kExitCount; ++i)
        EXPECT_FALSE(AllExits()[i]->IsEnabled()) << i;
    Eval("SuspendSystemExits(false)");
    for (int i = 0; i < kExitCount; ++i)
        EXPECT_FALSE(AllExits()[i]->IsEnabled()) << i;
    Eval("SuspendSystemExits()");
    for (int i = 0; i < kExitCount; ++i)
        EXPECT_TRUE(AllExits()[i]->IsEnabled()) << i;
    Eval("SuspendSystemExits(1)");
    GameEngine::GetHardwareExit()->Request();
    EXPECT_FALSE(GameEngine::GetHardwareExit()->CanExit());
    Eval("SuspendSystemExits(false)");
    EXPECT_TRUE(GameEngine::GetHardwareExit()->CanExit());
    for (int i = 0; i < kExitCount; ++i)
        EXPECT_TRUE(AllExits()[i]->IsEnabled()) << i;
}

// The overlay never activates, the network reports no error, and the ignored settings answer as
// their rows say: nothing, the empty text, or their own arguments.
TEST_F(SystemResetFunctions, FixedAnswers) {
    struct Case {
        const char* code;
        const char* result;
    };
    const Case cases[] = {
        {"return tostring(ActivateSystemHUD())", "false"},
        {"return tostring(CanActivateSystemHUD())", "false"},
        {"return select('#', SystemHUDSetBGTexture('missing'))", "0"},
        {"return tostring(NetworkErrorOccurred())", "false"},
        {"return '[' .. NetworkGetLastErrorText() .. ']'", "[]"},
        {"return select('#', NetworkResetErrorStatus())", "0"},
        {"return tostring(NetworkErrorOccurred())", "false"},
        {"return '[' .. GetDateTimeWii() .. ']'", "[]"},
        {"return select('#', ScreenBurnInProtectionEnable(true))", "0"},
        {"return select('#', SystemInterruptionEnable(false))", "0"},
        {"return select('#', SetSystemInterruptionDelayTime(5))", "0"},
        {"return select(2, SetSystemInterruptionDelayTimeToDefault('a', 'b'))", "b"},
        {"return select('#', PointerEnable(true, 3))", "0"},
        {"return select('#', PointerEnable(true, 3, 4))", "0"},
        {"return OutlinerAddAgentScriptCommand('x', 7)", "x"},
        {"return select(2, OutlinerAddSceneScriptCommand('x', 7))", "7"},
        {"return select('#', SendQueuedTaskNotifications(1, 2))", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.code), c.result) << c.code;
}

// The first start sees code 1. A hardware reset from a script restarts the engine in this process: its
// start-up script sees 2 and the user bit the first run set, every script after the start-up 1 again.
TEST_F(SystemResetRestart, HardwareResetRestartsTheEngine) {
    gSeen.clear();
    gCycle = 0;
    gFrame = 0;
    GameEngine::SetResetCode(GameEngine::kResetCodeAtStart);
    gScriptSeams.RunProjectScript = [] {
        ++gCycle;
        gFrame = 0;
        gSeen.push_back(
            RunOnEngineState("return 'start ' .. GetResetCode() .. ' ' .. tostring(GetResetUserBit(3))"));
    };
    gAnimSeams.PlaybackControllerUpdateAll = [](float, float) {
        if (++gFrame != 2)
            return;
        gSeen.push_back(RunOnEngineState("return 'later ' .. GetResetCode()"));
        if (gCycle == 1)
            RunOnEngineState("SetResetUserBit(3, true) ResetSystemHardware()");
        else
            GameEngine::GetGameWindow()->Show(0);
    };

    EXPECT_EQ(GameEngine::RunCycles(""), 0);

    EXPECT_EQ(gSeen, (std::vector<std::string>{"start 1 false", "later 1", "start 2 true", "later 1"}));
    EXPECT_FALSE(GameEngine::IsHardwareResetInProgress());
    EXPECT_FALSE(GameEngine::GetHardwareExit()->IsRequested());
    EXPECT_TRUE(GameEngine::GetResetUserBit(3));
    if (ScriptManager::GetState())
        ScriptManager::Shutdown();
}

} // namespace cvtest
