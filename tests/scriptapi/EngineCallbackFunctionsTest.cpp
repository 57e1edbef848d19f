// The engine's frame number, cache flush and agent set-up callbacks from scripts, the install values
// the settings store holds for a game key, and the database and debugging rows that do nothing.
#include "app/platform/Platform.h"
#include "foundation/EngineFunctions.h"
#include "tests/scriptapi/SceneScriptFixture.h"
#include "tests/scriptapi/ScriptApiFixture.h"
#include "tests/scriptapi/StartedEngineTest.h"

#include <gtest/gtest.h>

namespace cvtest {
namespace {

using EngineCallbackFunctions = SceneScriptTest;
using EngineStubFunctions = ScriptApiTest;

class InstallInfoFunctions : public StartedEngineTest {
protected:
    void SetUp() override {
        StartedEngineTest::SetUp();
        Platform* const platform = GetPlatform();
        ASSERT_NE(platform, nullptr);
        platform->WriteSetting("Harbor", "Install Location", "C:\\Games\\Harbor\\harbor.exe");
        platform->WriteSetting("Harbor", "Language", "german");
        platform->WriteSetting("Harbor", "Manual", "C:\\Games\\Harbor\\manual.pdf");
        platform->WriteSetting("Harbor", "Readme", "readme.txt");
        platform->WriteSetting("Harbor", "Uninstaller", "C:\\Games\\Harbor\\uninstall.exe");
        platform->WriteSetting("Dock", "Install Location", "D:\\Dock\\");
        platform->WriteSetting("Slash", "Install Location", "/opt/slash/bin/slash");
        platform->WriteSetting("Long", "Readme", String(std::string(259, 'r').c_str()));
    }
};

} // namespace

// A function added twice runs twice for every agent set up afterwards, with the agent's table; a value
// that is no function fails in its own protected call and the others still run.
TEST_F(EngineCallbackFunctions, AgentSetupCallbacksRunPerAdd) {
    Run("seen = {} function Count(agent) seen[#seen + 1] = AgentGetName(agent) end");
    Run("EngineAddOnAgentSetupCallback(Count) EngineAddOnAgentSetupCallback(42, Count)");
    Run("EngineAddOnAgentSetupCallback('not a function')");
    EXPECT_EQ(Run("return #seen"), "0");
    Run("AgentCreate('lamp', 'hero')");
    Scene::UpdateAll();
    EXPECT_EQ(Run("return table.concat(seen, ',')"), "lamp,lamp");
    Run("AgentCreate('crate', 'door')");
    Scene::UpdateAll();
    EXPECT_EQ(Run("return table.concat(seen, ',')"), "lamp,lamp,crate,crate");
    EXPECT_EQ(Run("return select('#', EngineAddOnAgentSetupCallback())"), "0");
}

TEST_F(EngineStubFunctions, FrameNumberAndFlush) {
    Eval("first = EngineGetFrameNumber()");
    RunFrames(3);
    EXPECT_EQ(Eval("return EngineGetFrameNumber() - first"), "3");
    EXPECT_EQ(Eval("return EngineGetFrameNumber()"), std::to_string(GetFrameNumber()));
    EXPECT_EQ(Eval("return select(2, EngineFlushCache('a', 'b'))"), "b");
    EXPECT_EQ(Eval("return select('#', EngineFlushCache())"), "0");
}

// The rows that keep their arguments give them back; the others give nothing, SQLConnect then false.
TEST_F(EngineStubFunctions, DatabaseAndDebuggingRows) {
    struct Case {
        const char* code;
        const char* result;
    };
    const Case cases[] = {
        {"return tostring(SQLConnect())", "false"},
        {"local a, b = SQLConnect('db') return a .. ' ' .. tostring(b)", "db false"},
        {"return select('#', SQLConnect('a', 'b'))", "3"},
        {"return select(2, SQLDisconnect('a', 'b'))", "b"},
        {"return select('#', SQLSetLanguage('en'))", "0"},
        {"return select('#', SQLSetProjectName('Harbor'))", "0"},
        {"return select('#', Trace('hello', true))", "0"},
        {"return select('#', Trace({}, true))", "0"},
        {"return select(2, BreakIntoDebugger(1, 'b'))", "b"},
        {"return select(2, ValidateMemory(1, 'c'))", "c"},
        {"return select('#', DisableStats(1))", "0"},
        {"return tostring(ValidateC3Object(nil))", "false"},
        {"return tostring(ValidateC3Object({}))", "false"},
        {"return tostring(ValidateC3Object(5))", "false"},
        {"return select('#', TrackC3Object('x'))", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.code), c.result) << c.code;
    PropertySet* const set = AddPropertySet("hero.prop");
    Expose(set->GetHandleObjectInfo(), GetMetaClassDescription<HandleObjectInfo>(), "hero");
    EXPECT_EQ(Eval("return tostring(ValidateC3Object(hero))"), "true");
}

// Values present, missing, long and ending in a separator; the path keeps its folder part.
TEST_F(InstallInfoFunctions, ValuesOfTheGameKey) {
    struct Case {
        const char* code;
        const char* result;
    };
    const Case cases[] = {
        {"return InstallGetPath('Harbor')", "C:\\Games\\Harbor\\"},
        {"return InstallGetLanguage('Harbor')", "german"},
        {"return InstallGetManual('Harbor')", "C:\\Games\\Harbor\\manual.pdf"},
        {"return InstallGetReadme('Harbor')", "readme.txt"},
        {"return InstallGetUninstaller('Harbor')", "C:\\Games\\Harbor\\uninstall.exe"},
        {"return InstallGetPath('Dock')", "D:\\Dock\\"},
        {"return InstallGetPath('Slash')", "/opt/slash/bin/"},
        {"return InstallGetLanguage('Dock')", "nil"},
        {"return InstallGetPath('Nobody')", "nil"},
        {"return InstallGetPath('')", "nil"},
        {"return InstallGetReadme('Harbor ')", "nil"},
        {"return #InstallGetReadme('Long')", "259"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.code), c.result) << c.code;
}

} // namespace cvtest
