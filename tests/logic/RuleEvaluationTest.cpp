// Rules over the game-logic state: conditions (codes, negation, operators, empty and nested groups,
// agents), actions (set, add, subtract, inherited values written as own keys, equal values not written)
// and rules (else branch, once-only rules spent in their state set).
#include "app/EngineKeys.h"
#include "foundation/Callbacks.h"
#include "game/logic/Rule.h"
#include "game/logic/Rules.h"
#include "object/MetaFoundationTypes.h"
#include "scene/Agent.h"
#include "tests/logic/LogicTestSupport.h"

namespace {

using logictest::Item;
using logictest::KeyCase;
using logictest::LogicWorld;
using logictest::MakeGroup;
using logictest::MakeItem;

constexpr int32_t kAll = LogicGroup::kOperatorAll;
constexpr int32_t kAny = LogicGroup::kOperatorAny;

int gDoorsCallbacks = 0;
void OnDoors(int32_t) {
    ++gDoorsCallbacks;
}

// The game-logic state with "Doors" = 2 of its own and "Lamps" = 4 from its default parent, and an agent
// "Guard" whose property set holds "Alert" = 1.
class RuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDefaults = LogicWorld::AddSet("story_defaults.prop");
        mDefaults.GetObject()->SetKeyValue(Symbol("Lamps"), int32_t(4));
        mDefaults.GetObject()->SetKeyValue(Symbol("Speed"), 1.5f);
        GameEngine::GetPreferences()->SetKeyValue(kPropKeyDefaultGameLogicProperties,
                                                  String("story_defaults.prop"));
        GameLogic::Load();
        Logic()->SetKeyValue(Symbol("Doors"), int32_t(2));
        mGuardProps = LogicWorld::AddSet("guard.prop");
        mGuardProps.GetObject()->SetKeyValue(Symbol("Alert"), int32_t(1));
        mpGuard = Agent::Create(String("Guard"), nullptr);
        mpGuard->SetPropertyHandles(mGuardProps, Handle<PropertySet>());
    }
    void TearDown() override { delete mpGuard; }

    static PropertySet* Logic() { return GameLogic::GetPropsHandle().GetObject(); }
    static const Handle<PropertySet>& Target() { return GameLogic::GetPropsHandle(); }
    static int32_t Int(PropertySet* set, const char* key, bool withParents = true) {
        int32_t value = -1;
        set->GetKeyValue(Symbol(key), value, withParents);
        return value;
    }

    LogicWorld mWorld;
    Handle<PropertySet> mDefaults;
    Handle<PropertySet> mGuardProps;
    Agent* mpGuard = nullptr;
};

// One item's key against the state: each code, negation (1 becomes 4, 2 becomes 3), unknown codes, a
// key the state lacks (false even negated), a stored value of another type, and agent items.
TEST_F(RuleTest, ConditionCodes) {
    struct Case {
        const char* what;
        const char* set; // "Game Logic" or an agent's name
        KeyCase key;
        bool holds;
    };
    const Case cases[] = {
        {"inherited equal", "Game Logic", {"Lamps", 4}, true},
        {"own equal", "Game Logic", {"Doors", 2, 0}, true},
        {"equal negated", "Game Logic", {"Lamps", 4, 0, true}, false},
        {"unequal negated", "Game Logic", {"Lamps", 3, 0, true}, true},
        {"less", "Game Logic", {"Lamps", 5, 1}, true},
        {"not less", "Game Logic", {"Lamps", 4, 1}, false},
        {"greater", "Game Logic", {"Lamps", 3, 2}, true},
        {"less or equal", "Game Logic", {"Lamps", 4, 3}, true},
        {"greater or equal", "Game Logic", {"Lamps", 5, 4}, false},
        {"less negated is greater or equal", "Game Logic", {"Lamps", 4, 1, true}, true},
        {"less negated, smaller", "Game Logic", {"Lamps", 5, 1, true}, false},
        {"greater negated is less or equal", "Game Logic", {"Lamps", 4, 2, true}, true},
        {"less or equal negated is greater", "Game Logic", {"Lamps", 4, 3, true}, false},
        {"unknown code", "Game Logic", {"Lamps", 4, 7}, false},
        {"unknown code negated", "Game Logic", {"Lamps", 4, 7, true}, false},
        {"missing key", "Game Logic", {"Ghosts", 0}, false},
        {"missing key negated", "Game Logic", {"Ghosts", 0, 0, true}, false},
        {"float key against an int", "Game Logic", {"Speed", 1, 0}, false},
        {"float key against an int, ordered", "Game Logic", {"Speed", 1, 4}, false},
        {"agent", "Guard", {"Alert", 1}, true},
        {"agent, other value", "Guard", {"Alert", 0}, false},
        {"missing agent: skipped", "Nobody", {"Alert", 1}, false},
    };
    for (const Case& c : cases) {
        Item item = MakeItem(c.set, {c.key});
        EXPECT_EQ(item.Test(Target(), kAll), c.holds) << c.what;
    }
}

// Items combine with the group's operator (so do the keys inside one item); an empty group holds, a
// group whose only nested group is empty does not; nested groups combine with their own operator; a
// group with items ignores its nested groups; nothing holds without a target.
TEST_F(RuleTest, GroupEvaluation) {
    const Item yes = MakeItem("Game Logic", {{"Lamps", 4}});
    const Item no = MakeItem("Game Logic", {{"Doors", 5}});
    const Item skipped = MakeItem("Nobody", {{"Alert", 1}});
    const Item mixedKeys = MakeItem("Game Logic", {{"Lamps", 4}, {"Doors", 5}});

    LogicGroup emptyNested;
    emptyNested.mLogicGroups.PushBack(LogicGroup());
    LogicGroup nestedAll(kAll, LogicGroup::kTypeConditions);
    nestedAll.mLogicGroups.PushBack(MakeGroup(kAll, {yes}));
    nestedAll.mLogicGroups.PushBack(MakeGroup(kAll, {no}));
    LogicGroup nestedAny = nestedAll;
    nestedAny.mGroupOperator = kAny;
    LogicGroup itemsBesideGroups = MakeGroup(kAll, {yes});
    itemsBesideGroups.mLogicGroups.PushBack(MakeGroup(kAll, {no}));

    struct Case {
        const char* what;
        LogicGroup group;
        bool holds;
    };
    const Case cases[] = {
        {"all: true then false", MakeGroup(kAll, {yes, no}), false},
        {"any: true then false", MakeGroup(kAny, {yes, no}), true},
        {"any: false then true", MakeGroup(kAny, {no, yes}), true},
        {"all: both true", MakeGroup(kAll, {yes, yes}), true},
        {"keys inside an item, all", MakeGroup(kAll, {mixedKeys}), false},
        {"keys inside an item, any", MakeGroup(kAny, {mixedKeys}), true},
        {"an item whose keys were all skipped", MakeGroup(kAny, {skipped}), false},
        {"skipped item beside a true one", MakeGroup(kAny, {skipped, yes}), true},
        {"empty group", LogicGroup(), true},
        {"only nested group empty", emptyNested, false},
        {"nested groups, all", nestedAll, false},
        {"nested groups, any", nestedAny, true},
        {"items beside nested groups", itemsBesideGroups, true},
    };
    for (const Case& c : cases) {
        LogicGroup group = c.group;
        EXPECT_EQ(group.Test(Target()), c.holds) << c.what;
    }
    LogicGroup empty;
    EXPECT_FALSE(empty.Test(Handle<PropertySet>()));
}

// Actions: add and subtract from an inherited value write an own key of the state (the parent keeps its
// value), set writes the stored value; a missing key, a missing agent, an unknown action and arithmetic
// on a value of another type write nothing and fail; agent items write into the agent's set.
TEST_F(RuleTest, ActionCodes) {
    struct Case {
        const char* what;
        const char* set;
        KeyCase key;
        bool performed;
        int32_t ownAfter; // the state's own "Lamps" afterwards (-1: none)
    };
    const Case cases[] = {
        {"add to inherited", "Game Logic", {"Lamps", 1, -1, false, 1}, true, 5},
        {"subtract from inherited", "Game Logic", {"Lamps", 3, -1, false, 2}, true, 1},
        {"set", "Game Logic", {"Lamps", 9}, true, 9},
        {"set the value shown: nothing written", "Game Logic", {"Lamps", 4, -1, false, 0}, true, -1},
        {"add nothing: nothing written", "Game Logic", {"Lamps", 0, -1, false, 1}, true, -1},
        {"unknown action", "Game Logic", {"Lamps", 1, -1, false, 5}, false, -1},
        {"missing key", "Game Logic", {"Ghosts", 1}, false, -1},
        {"float key plus an int", "Game Logic", {"Speed", 1, -1, false, 1}, false, -1},
        {"missing agent", "Nobody", {"Lamps", 1}, false, -1},
    };
    for (const Case& c : cases) {
        Logic()->RemoveKey(Symbol("Lamps"));
        Item item = MakeItem(c.set, {c.key});
        EXPECT_EQ(item.Perform(Target()), c.performed) << c.what;
        EXPECT_EQ(Int(Logic(), "Lamps", false), c.ownAfter) << c.what;
        EXPECT_EQ(Int(mDefaults.GetObject(), "Lamps"), 4) << c.what;
        EXPECT_FALSE(Logic()->ExistKey(Symbol("Ghosts"), true)) << c.what;
        float speed = 0.0f;
        EXPECT_TRUE(Logic()->GetKeyValue(Symbol("Speed"), speed)) << c.what;
        EXPECT_EQ(speed, 1.5f) << c.what;
    }
    Item guard = MakeItem("Guard", {{"Alert", 2, -1, false, 1}});
    EXPECT_TRUE(guard.Perform(Target()));
    EXPECT_EQ(Int(mGuardProps.GetObject(), "Alert"), 3);
}

// A group performs every item (or, without items, every nested group) even after one failed, and
// answers whether all did; a group with neither does nothing and succeeds.
TEST_F(RuleTest, GroupPerformsEverything) {
    const Item failing = MakeItem("Game Logic", {{"Ghosts", 1}});
    const Item addLamp = MakeItem("Game Logic", {{"Lamps", 1, -1, false, 1}});
    const Item addDoor = MakeItem("Game Logic", {{"Doors", 1, -1, false, 1}});
    LogicGroup nested(kAny, LogicGroup::kTypeActions);
    nested.mLogicGroups.PushBack(MakeGroup(kAny, {failing}));
    nested.mLogicGroups.PushBack(MakeGroup(kAny, {addLamp}));
    nested.mLogicGroups.PushBack(LogicGroup());

    struct Case {
        const char* what;
        LogicGroup group;
        bool performed;
        int32_t lamps;
        int32_t doors;
    };
    const Case cases[] = {
        {"failing item first", MakeGroup(kAny, {failing, addLamp, addDoor}), false, 5, 3},
        {"all succeed", MakeGroup(kAll, {addLamp, addDoor}), true, 5, 3},
        {"nested groups, one failing", nested, false, 5, 2},
        {"nothing in it", LogicGroup(), true, 4, 2},
    };
    for (const Case& c : cases) {
        Logic()->RemoveKey(Symbol("Lamps"));
        Logic()->SetKeyValue(Symbol("Doors"), int32_t(2));
        LogicGroup group = c.group;
        EXPECT_EQ(group.Perform(Target()), c.performed) << c.what;
        EXPECT_EQ(Int(Logic(), "Lamps"), c.lamps) << c.what;
        EXPECT_EQ(Int(Logic(), "Doors"), c.doors) << c.what;
    }
}

// The collection's logic properties become every rule's target: "Game Logic" items then read and write
// that set, and link to it as their parent.
TEST_F(RuleTest, LogicPropsRetargetTheRules) {
    const Handle<PropertySet> other = LogicWorld::AddSet("other_state.prop");
    other.GetObject()->SetKeyValue(Symbol("Doors"), int32_t(7));
    Rules rules;
    auto* const rule = new Rule;
    rule->mName = String("Doorway");
    rule->mConditions.mItems[String("c")] = MakeItem("Game Logic", {{"Doors", 7}});
    rule->mActions.mItems[String("a")] = MakeItem("Game Logic", {{"Doors", 1, -1, false, 1}});
    rules.Add(rule->mName, rule);
    EXPECT_FALSE(rule->TestConditions());
    rules.SetLogicProps(other);
    EXPECT_EQ(rules.mhLogicProps, other);
    EXPECT_EQ(rule->GetTargetProps(), other);
    EXPECT_TRUE(rule->mConditions.mItems.at(String("c")).IsMyParent(other, false));
    rules.Execute();
    EXPECT_EQ(Int(other.GetObject(), "Doors"), 8);
    EXPECT_EQ(Int(Logic(), "Doors"), 2);
}

// A value written runs the key's callbacks; writing the value the key already has runs none.
TEST_F(RuleTest, EqualValueRunsNoCallback) {
    Logic()->AddKeyCallback(Symbol("Doors"), new FunctionImpl<void(int32_t)>(&OnDoors));
    PropertySet::ProcessModifiedSets();
    gDoorsCallbacks = 0;
    Item same = MakeItem("Game Logic", {{"Doors", 2}});
    EXPECT_TRUE(same.Perform(Target()));
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(gDoorsCallbacks, 0);
    Item other = MakeItem("Game Logic", {{"Doors", 3}});
    EXPECT_TRUE(other.Perform(Target()));
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(gDoorsCallbacks, 1);
}

// A rule whose conditions fail runs its else actions; one whose conditions hold runs its actions.
TEST_F(RuleTest, ElseBranch) {
    Rules rules;
    auto* const rule = new Rule;
    rule->mName = String("Doorway");
    rule->mConditions.mItems[String("c")] = MakeItem("Game Logic", {{"Doors", 3}});
    rule->mActions.mItems[String("a")] = MakeItem("Game Logic", {{"Lamps", 1, -1, false, 1}});
    rule->mElse.mItems[String("e")] = MakeItem("Game Logic", {{"Lamps", 1, -1, false, 2}});
    rules.Add(rule->mName, rule);
    rules.Execute();
    EXPECT_EQ(Int(Logic(), "Lamps"), 3);
    Logic()->SetKeyValue(Symbol("Doors"), int32_t(3));
    rules.Execute();
    EXPECT_EQ(Int(Logic(), "Lamps"), 4);
}

// A once-only rule runs once: afterwards its state set says "Inactive", its conditions fail and both
// branches do nothing. One whose actions failed stays active.
TEST_F(RuleTest, OnceOnlyRuleRunsOnce) {
    Rules rules;
    auto* const once = new Rule;
    once->mName = String("Lamplighter");
    once->mFlags.mFlags |= Rule::kFlagRunOnce;
    once->mActions.mItems[String("a")] = MakeItem("Game Logic", {{"Lamps", 1, -1, false, 1}});
    once->mElse.mItems[String("e")] = MakeItem("Game Logic", {{"Doors", 9}});
    once->BindState(String("chapter1.rules"));
    rules.Add(once->mName, once);
    auto* const failing = new Rule;
    failing->mName = String("Ghosthunter");
    failing->mFlags.mFlags |= Rule::kFlagRunOnce;
    failing->mActions.mItems[String("a")] = MakeItem("Game Logic", {{"Ghosts", 1}});
    failing->BindState(String("chapter1.rules"));
    rules.Add(failing->mName, failing);

    EXPECT_TRUE(once->IsActive());
    rules.Execute();
    rules.Execute();
    EXPECT_EQ(Int(Logic(), "Lamps"), 5);
    EXPECT_FALSE(once->IsActive());
    EXPECT_FALSE(once->TestConditions());
    EXPECT_TRUE(once->PerformElse());
    EXPECT_EQ(Int(Logic(), "Doors"), 2);
    bool inactive = false;
    EXPECT_TRUE(once->GetStateProps().GetObject()->GetKeyValue(Symbol("Inactive"), inactive));
    EXPECT_TRUE(inactive);
    EXPECT_EQ(once->GetStateProps().GetObjectName(), String("chapter1:  lamplighter"));
    // The spent state is a runtime set, which save games keep.
    EXPECT_EQ(once->GetStateProps().GetObject()->GetPropertyFlags() & 0x10u, 0x10u);
    EXPECT_TRUE(failing->IsActive());
}

// A rule without a state set is always active; copying takes the groups and target, not the state.
TEST_F(RuleTest, CopyKeepsLogicNotState) {
    Rule rule;
    rule.mName = String("Doorway");
    rule.mFlags.mFlags |= Rule::kFlagRunOnce;
    rule.mAgentCategory = String("guards");
    rule.mConditions.mItems[String("c")] = MakeItem("Game Logic", {{"Doors", 2}});
    rule.BindState(String("chapter1.rules"));
    rule.SetInactive();
    const Rule copy(rule);
    EXPECT_EQ(copy.mName, rule.mName);
    EXPECT_EQ(copy.mFlags.mFlags, rule.mFlags.mFlags);
    EXPECT_EQ(copy.mConditions.mItems.size(), 1u);
    EXPECT_EQ(copy.mAgentCategory, String());
    EXPECT_TRUE(copy.GetStateProps().IsEmpty());
    EXPECT_EQ(copy.GetTargetProps(), Target());
    Rule fresh(copy);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_TRUE(fresh.TestConditions());
}

} // namespace
