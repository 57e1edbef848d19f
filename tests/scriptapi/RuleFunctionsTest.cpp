// Rules and the game-logic set from scripts, over a started engine whose game holds a ".rules" file:
// rules sets run with their else actions, single rules, once-only rules, the set's active bit, arguments
// that are no rule, and the game-logic set pointed at another set or an agent.
#include "game/logic/GameLogic.h"
#include "game/logic/InstallLogicSeams.h"
#include "game/logic/Rule.h"
#include "game/logic/Rules.h"
#include "object/ObjCacheManager.h"
#include "scene/Agent.h"
#include "script/ScriptObject.h"
#include "tests/logic/LogicTestSupport.h"
#include "tests/scriptapi/StartedEngineTest.h"

#include <gtest/gtest.h>

namespace cvtest {
namespace {

using logictest::MakeItem;

// Actions: 0 sets the key, 1 adds to it. Comparison 0: equal.
constexpr int32_t kSet = 0;
constexpr int32_t kAdd = 1;
constexpr int32_t kEqual = 0;

Rule* NewRule(const char* name, const char* conditionKey, int32_t conditionValue) {
    auto* const rule = new Rule;
    rule->mName = String(name);
    rule->mConditions.mItems[String("If")] = MakeItem("Game Logic", {{conditionKey, conditionValue, kEqual}});
    return rule;
}

// "Alarm": Doors == 2 sets Alarm, else Calm. "Bell" (once only): Doors == 2 adds 1 to Rings. "Gate":
// Doors == 5 sets GateOpen, else GateShut.
std::string ChapterRules() {
    Rules rules;
    Rule* const alarm = NewRule("Alarm", "Doors", 2);
    alarm->mActions.mItems[String("Then")] = MakeItem("Game Logic", {{"Alarm", 1, -1, false, kSet}});
    alarm->mElse.mItems[String("Else")] = MakeItem("Game Logic", {{"Calm", 1, -1, false, kSet}});
    rules.Add(alarm->mName, alarm);
    Rule* const bell = NewRule("Bell", "Doors", 2);
    bell->mFlags.mFlags |= Rule::kFlagRunOnce;
    bell->mActions.mItems[String("Then")] = MakeItem("Game Logic", {{"Rings", 1, -1, false, kAdd}});
    rules.Add(bell->mName, bell);
    Rule* const gate = NewRule("Gate", "Doors", 5);
    gate->mActions.mItems[String("Then")] = MakeItem("Game Logic", {{"GateOpen", 1, -1, false, kSet}});
    gate->mElse.mItems[String("Else")] = MakeItem("Game Logic", {{"GateShut", 1, -1, false, kSet}});
    rules.Add(gate->mName, gate);
    const logictest::Bytes bytes = logictest::Write(rules, "chapter.rules");
    return std::string(bytes.begin(), bytes.end());
}

class RuleFunctions : public StartedEngineTest {
protected:
    void PrepareGame() override {
        InstallLogicSeams();
        Temp().WriteFile("game/Pack/default/chapter.rules", ChapterRules());
    }
    void SetUp() override {
        StartedEngineTest::SetUp();
        PropertySet* const logic = Logic();
        ASSERT_NE(logic, nullptr);
        for (const char* key : {"Alarm", "Calm", "Rings", "GateOpen", "GateShut"})
            logic->SetKeyValue(Symbol(key), int32_t(0));
        logic->SetKeyValue(Symbol("Doors"), int32_t(2));
    }
    void TearDown() override {
        delete mpGuard;
        StartedEngineTest::TearDown();
    }

    static PropertySet* Logic() { return GameLogic::GetPropsHandle().GetObject(); }
    static int32_t Key(const char* key) {
        int32_t value = -1;
        Logic()->GetKeyValue(Symbol(key), value, true);
        return value;
    }
    static Rules* Chapter() { return Handle<Rules>(String("chapter.rules")).GetObject(); }
    // The rule's own script object in a global.
    static void ExposeRule(const char* name, const char* global) {
        Rules* const rules = Chapter();
        ASSERT_NE(rules, nullptr);
        Rule* const rule = rules->Find(String(name));
        ASSERT_NE(rule, nullptr);
        const Ptr<ScriptObject> object =
            ScriptManager::GetScriptObject(rule, GetMetaClassDescription<Rule>());
        ASSERT_NE(object, nullptr);
        lua_State* const L = ScriptManager::GetState();
        ScriptPushObjectTable(L, object.get(), false);
        lua_setglobal(L, global);
    }
    Agent* mpGuard = nullptr;
};

} // namespace

// Every rule runs: the actions of those whose conditions hold, the else actions of the others; the
// once-only rule runs on the first pass only, and tests false from then on.
TEST_F(RuleFunctions, RulesExecuteRunsActionsAndElse) {
    EXPECT_EQ(Run("return select('#', RulesExecute('chapter'))"), "0");
    EXPECT_EQ(Key("Alarm"), 1);
    EXPECT_EQ(Key("Calm"), 0);
    EXPECT_EQ(Key("Rings"), 1);
    EXPECT_EQ(Key("GateOpen"), 0);
    EXPECT_EQ(Key("GateShut"), 1);
    Run("RulesExecute('chapter.rules')");
    EXPECT_EQ(Key("Rings"), 1);
    ExposeRule("Bell", "bell");
    ExposeRule("Alarm", "alarm");
    EXPECT_EQ(Run("return RuleTestCondition(bell)"), "false");
    EXPECT_EQ(Run("return RuleTestCondition(alarm)"), "true");
    EXPECT_EQ(ErrorsOn("ScriptError"), 0u);
}

// One rule: its conditions, then its actions or else actions; a once-only rule is spent by its first run.
TEST_F(RuleFunctions, SingleRules) {
    ExposeRule("Bell", "bell");
    ExposeRule("Gate", "gate");
    ExposeRule("Alarm", "alarm");
    EXPECT_EQ(Run("return RuleTestCondition(bell)"), "true");
    Run("RuleExecute(bell)");
    EXPECT_EQ(Key("Rings"), 1);
    EXPECT_EQ(Run("return RuleTestCondition(bell)"), "false");
    Run("RuleExecute(bell) RulePerformActions(bell)");
    EXPECT_EQ(Key("Rings"), 1);

    Run("RuleExecute(gate)");
    EXPECT_EQ(Key("GateShut"), 1);
    EXPECT_EQ(Key("GateOpen"), 0);
    // Only the actions, whatever the conditions say.
    Run("RulePerformActions(gate)");
    EXPECT_EQ(Key("GateOpen"), 1);
    Logic()->SetKeyValue(Symbol("Doors"), int32_t(3));
    EXPECT_EQ(Run("return RuleTestCondition(alarm)"), "false");
    Run("RuleExecute(alarm)");
    EXPECT_EQ(Key("Calm"), 1);
    EXPECT_EQ(Key("Alarm"), 0);
    EXPECT_EQ(ErrorsOn("ScriptError"), 0u);
}

// A rule replaced in its set is deleted: a script that kept the old rule's table reaches no rule through it
// (the rule's script object ends with the rule), while the set runs the new one.
TEST_F(RuleFunctions, ReplacedRuleEndsItsScriptObject) {
    ExposeRule("Bell", "bell");
    Rule* const chime = NewRule("Bell", "Doors", 2);
    chime->mActions.mItems[String("Then")] = MakeItem("Game Logic", {{"Calm", 1, -1, false, kAdd}});
    Chapter()->Add(String("Bell"), chime);
    ASSERT_EQ(Chapter()->Find(String("Bell")), chime);
    EXPECT_EQ(Run("return RuleTestCondition(bell)"), "false");
    Run("RuleExecute(bell) RulePerformActions(bell)");
    EXPECT_EQ(Key("Rings"), 0);
    EXPECT_EQ(Key("Calm"), 0);
    Run("RulesExecute('chapter')");
    EXPECT_EQ(Key("Calm"), 1);
    EXPECT_EQ(Key("Rings"), 0);
}

// Bit 0x1 of the set's flags: cleared by "active", set again by "inactive"; a set that cannot be had
// changes nothing.
TEST_F(RuleFunctions, SetActiveFlipsTheInactiveBit) {
    Rules* const rules = Chapter();
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->mFlags.mFlags & 0x1u, 0x1u);
    Run("RulesSetActive('chapter', true)");
    EXPECT_EQ(rules->mFlags.mFlags & 0x1u, 0u);
    Run("RulesSetActive('chapter', false)");
    EXPECT_EQ(rules->mFlags.mFlags & 0x1u, 0x1u);
    Run("RulesSetActive('chapter')");
    EXPECT_EQ(rules->mFlags.mFlags & 0x1u, 0x1u);
    Run("RulesSetActive('chapter', 1)");
    EXPECT_EQ(rules->mFlags.mFlags & 0x1u, 0u);
    // The inactive bit does not stop the set from running.
    Run("RulesSetActive('chapter', false) RulesExecute('chapter')");
    EXPECT_EQ(Key("Alarm"), 1);
    Run("RulesSetActive('missing', true) RulesExecute('missing') RulesExecute(nil)");
    EXPECT_EQ(Key("Calm"), 0);
}

// A resource of another type is marked on "ScriptError" and is no rule; nil and missing arguments are
// no rule without a mark; the tool rows do nothing.
TEST_F(RuleFunctions, ArgumentsThatAreNoRule) {
    EXPECT_EQ(Run("return RuleTestCondition(GetPreferences())"), "false");
    EXPECT_EQ(ErrorsOn("ScriptError"), 1u);
    Run("RuleExecute(GetPreferences()) RulePerformActions(GetPreferences())");
    EXPECT_EQ(ErrorsOn("ScriptError"), 3u);
    EXPECT_EQ(Run("return RuleTestCondition(nil)"), "false");
    EXPECT_EQ(Run("return RuleTestCondition()"), "false");
    EXPECT_EQ(Run("return select('#', RuleExecute())"), "0");
    EXPECT_EQ(ErrorsOn("ScriptError"), 3u);
    EXPECT_EQ(
        Run("return select('#', RulesEdit('chapter')) + select('#', RulesAddAgentSelectionFilter('a', 'b'))"),
        "0");
    EXPECT_EQ(Key("Alarm"), 0);
}

// The game-logic set gets the set as its only parent; a second call finds it a parent already and keeps
// the keys set meanwhile. A set that cannot be had only clears; GameLogicClear removes parents and keys.
TEST_F(RuleFunctions, GameLogicSetKeepsKeysTheSecondTime) {
    PropertySet* const story = new PropertySet;
    story->SetKeyValue(Symbol("Chapter"), int32_t(3));
    const Handle<PropertySet> storyHandle(ObjCacheManager::Get()->AddObject(
        String("story.prop"), story, GetMetaClassDescription<PropertySet>()));
    Run("GameLogicSet('story')");
    EXPECT_TRUE(Logic()->IsMyParent(storyHandle, false));
    EXPECT_FALSE(Logic()->ExistKey(Symbol("Doors"), false));
    EXPECT_EQ(Run("return PropertyGet(GameLogicGet(), 'Chapter')"), "3");
    Logic()->SetKeyValue(Symbol("Found"), int32_t(1));
    Run("GameLogicSet('story.prop')");
    EXPECT_EQ(Key("Found"), 1);
    EXPECT_TRUE(Logic()->IsMyParent(storyHandle, false));

    Run("GameLogicSet('nothing_here.prop')");
    EXPECT_FALSE(Logic()->ExistKey(Symbol("Found"), false));
    EXPECT_FALSE(Logic()->IsMyParent(storyHandle, true));

    Run("GameLogicSet('story')");
    Logic()->SetKeyValue(Symbol("Found"), int32_t(1));
    Run("GameLogicClear()");
    EXPECT_FALSE(Logic()->ExistKey(Symbol("Found"), false));
    EXPECT_FALSE(Logic()->IsMyParent(storyHandle, true));
    EXPECT_EQ(Run("return select('#', GameLogicSetChangedCallback('OnChanged'))"), "0");
}

// After GameLogicSetAgent the game-logic set is the agent's property set; an agent that is not found
// changes nothing.
TEST_F(RuleFunctions, GameLogicFollowsTheAgent) {
    PropertySet* const guardSet = new PropertySet;
    guardSet->SetKeyValue(Symbol("Alert"), int32_t(7));
    const Handle<PropertySet> guardProps(ObjCacheManager::Get()->AddObject(
        String("guard.prop"), guardSet, GetMetaClassDescription<PropertySet>()));
    mpGuard = Agent::Create(String("Guard"), nullptr);
    mpGuard->SetPropertyHandles(guardProps, Handle<PropertySet>());
    EXPECT_EQ(Run("return PropertyGet(GameLogicGet(), 'Doors')"), "2");
    Run("GameLogicSetAgent('nobody')");
    EXPECT_EQ(Run("return PropertyGet(GameLogicGet(), 'Doors')"), "2");
    Run("GameLogicSetAgent('Guard')");
    EXPECT_EQ(GameLogic::GetPropsHandle(), guardProps);
    EXPECT_EQ(Run("return PropertyGet(GameLogicGet(), 'Alert')"), "7");
}

} // namespace cvtest
