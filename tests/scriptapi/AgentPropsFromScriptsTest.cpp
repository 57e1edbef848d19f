// An agent's table carries its property set once the script functions are installed: the property
// functions read and change the agent's own keys, and its class set's through the parents.
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "scene/Agent.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptObjectSeams.h"
#include "scriptapi/InstallScriptApiSeams.h"
#include "tests/scriptapi/SceneScriptFixture.h"

#include <gtest/gtest.h>

namespace cvtest {
namespace {

class AgentPropsFromScripts : public SceneScriptTest {
protected:
    AgentPropsFromScripts() { InstallScriptApiSeams(); }
    ~AgentPropsFromScripts() override {
        gScriptObjectSeams = ScriptObjectSeams{};
        gScriptHostSeams = ScriptHostSeams{};
    }
};

// The table's set is the agent's own, whose parent is its class set: a write goes to the agent's side
// and leaves the class set as it was.
TEST_F(AgentPropsFromScripts, TableCarriesTheAgentsSet) {
    PropertySet* const heroClass = MakeSet("hero.prop").GetObject();
    ASSERT_NE(heroClass, nullptr);
    heroClass->SetKeyValue<float>(Symbol("Walk Speed"), 1.25f);
    Agent* const agent =
        mpStreet->CreateAgent(String("hero"), MakeSet("hero.prop"), Vector3(), Quaternion(), true);
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(Run("return AgentFind('hero').mProps == nil"), "false");
    EXPECT_EQ(Run("return PropertyHasGlobal(AgentFind('hero').mProps, 'hero.prop')"), "true");
    EXPECT_EQ(Run("return PropertyGet(AgentFind('hero').mProps, 'Walk Speed')"), "1.25");
    Run("PropertySet(AgentFind('hero').mProps, 'Walk Speed', 2)");
    EXPECT_EQ(Run("return PropertyGet(AgentFind('hero').mProps, 'Walk Speed')"), "2");
    float inherited = 0.0f;
    EXPECT_TRUE(heroClass->GetKeyValue(Symbol("Walk Speed"), inherited, false));
    EXPECT_EQ(inherited, 1.25f);
    EXPECT_EQ(ScriptErrors(), 0u);
}

} // namespace
} // namespace cvtest
