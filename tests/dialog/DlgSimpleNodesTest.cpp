// The simple node runtimes on the Dlg manager: exit, idle, logic, script, jump, wait and the plain kinds,
// in play and look-ahead modes.
#include <gtest/gtest.h>

#include "anim/behave/IdleManager.h"
#include "foundation/Periodic.h"
#include "dialog/DlgCommandList.h"
#include "dialog/DlgSimpleNodeInstances.h"
#include "game/logic/Rule.h"
#include "script/ScriptThreads.h"
#include "script/lua/Lua.h"
#include "tests/dialog/DlgSystemTestSupport.h"
#include "tests/dialog/DlgTestKinds.h"
#include "tests/logic/LogicTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

using dlgsys::DlgSystemTest;
using SimpleNodes = DlgSystemTest;

int luaSimpleNodesYield(lua_State* L) {
    return ScriptYield(L);
}

// The node's instance on a run of the mode, updated once.
Ptr<DlgNodeInstance> MakeAndUpdate(DlgNode& node, const Ptr<DlgContext>& run, int32_t& state) {
    Ptr<DlgNodeInstance> instance;
    node.CreateInstance(instance, run, Handle<Dlg>());
    state = instance ? instance->Update() : 0;
    return instance;
}

std::vector<std::pair<int32_t, int32_t>> Commands(DlgContext& context) {
    std::vector<std::pair<int32_t, int32_t>> out;
    if (DlgCommandList* const list = context.GetCommandList())
        list->ForEach([&out](const DlgCommand& c) { out.emplace_back(c.mType, c.mPriority); });
    return out;
}

// The plain kinds finish in their first update; play and text mode count once, evaluation does not.
TEST_F(SimpleNodes, PlainKindsCountAndFinish) {
    DlgNode* const nodes[] = {Add<DlgNodeNotes>("notes"), Add<DlgNodeStart>("start"),
                              Add<DlgNodeText>("text"), Add<DlgNodeMarker>("marker")};
    const struct {
        int32_t mMode;
        int32_t mCount;
    } cases[] = {{eDlgMode_Run, 1}, {eDlgMode_Evaluate, 0}, {eDlgMode_Text, 1}};
    for (const auto& c : cases) {
        mState.Clear();
        for (DlgNode* const node : nodes) {
            const Ptr<DlgContext> run = NewRun(c.mMode);
            int32_t state = 0;
            const Ptr<DlgNodeInstance> instance = MakeAndUpdate(*node, run, state);
            ASSERT_NE(instance, nullptr);
            EXPECT_EQ(state, 3);
            EXPECT_EQ(instance->Update(), 3);
            EXPECT_EQ(run->GetExecutionCount(node->mDlgObjID), c.mCount) << c.mMode;
        }
    }
}

// An exit in play mode adds one exit command (type 3, priority 1000) and reports 2 from then on; the
// manager ends the dialog on it. In mode 2 it reports 2 without a command or a count; in mode 3 it counts
// and finishes.
TEST_F(SimpleNodes, ExitEndsThePlayedDialog) {
    DlgNodeExit* const exit = Add<DlgNodeExit>("exit");
    const Ptr<DlgContext> run = NewRun();
    int32_t state = 0;
    const Ptr<DlgNodeInstance> instance = MakeAndUpdate(*exit, run, state);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(instance->Update(), 2);
    EXPECT_EQ(Commands(*run), (std::vector<std::pair<int32_t, int32_t>>{{3, 1000}}));
    EXPECT_EQ(run->GetExecutionCount(exit->mDlgObjID), 1);

    const Ptr<DlgContext> look = NewRun(eDlgMode_Evaluate);
    MakeAndUpdate(*exit, look, state);
    EXPECT_EQ(state, 2);
    EXPECT_TRUE(Commands(*look).empty());
    const Ptr<DlgContext> text = NewRun(eDlgMode_Text);
    MakeAndUpdate(*exit, text, state);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(Count("exit"), 2);

    // Played through the manager: the text after the exit is never reached.
    DlgNodeStart* const start = Add<DlgNodeStart>("s");
    DlgNodeExit* const stop = Add<DlgNodeExit>("stop", start);
    Add<DlgNodeText>("after", stop);
    const int32_t id = Play("s");
    EXPECT_EQ(mpManager->FindInstance(id), nullptr);
    EXPECT_EQ(Count("stop"), 1);
    EXPECT_EQ(Count("after"), 0);
}

// Idle transitions: defaults give style 1 and time -1.0 whatever the override values hold; overrides give
// their own. Two idle nodes of one dialog with one slot share the slot's instance; another dialog has its
// own group.
TEST_F(SimpleNodes, IdleTransitionsAndSharedSlots) {
    DlgNodeIdle defaults;
    defaults.mTransitionStyleOverride = 3;
    defaults.mTransitionTimeOverride = 0.75f;
    int32_t style = 0;
    float time = 0.0f;
    DlgNodeInstanceIdle::GetTransition(defaults, style, time);
    EXPECT_EQ(style, 1);
    EXPECT_FLOAT_EQ(time, -1.0f);
    DlgNodeIdle overridden = defaults;
    overridden.mOverrideOptionStyle = eDlgOverride;
    overridden.mOverrideOptionTime = eDlgOverride;
    DlgNodeInstanceIdle::GetTransition(overridden, style, time);
    EXPECT_EQ(style, 3);
    EXPECT_FLOAT_EQ(time, 0.75f);

    DlgNodeIdle* const first = Add<DlgNodeIdle>("idle1");
    DlgNodeIdle* const second = Add<DlgNodeIdle>("idle2", first);
    first->mIdleSlot = 2;
    second->mIdleSlot = 2;
    DlgNodeWait* const hold = Add<DlgNodeWait>("hold", second);
    (void)hold;
    const Ptr<DlgContext> run = NewRun();
    const Ptr<DlgContext> other = NewRun();
    int32_t state = 0;
    MakeAndUpdate(*first, run, state);
    EXPECT_EQ(state, 3);
    IdleGroup* const group = IdleManager::Get().FindGroup(run->GetIdleOwnerName());
    ASSERT_NE(group, nullptr);
    IdleInstance* const slot = group->FindInstance(2);
    ASSERT_NE(slot, nullptr);
    MakeAndUpdate(*second, run, state);
    EXPECT_EQ(group->FindInstance(2), slot);
    EXPECT_EQ(group->FindInstance(1), nullptr);
    MakeAndUpdate(*first, other, state);
    IdleGroup* const otherGroup = IdleManager::Get().FindGroup(other->GetIdleOwnerName());
    ASSERT_NE(otherGroup, nullptr);
    EXPECT_NE(otherGroup, group);
    EXPECT_EQ(Count("idle1"), 2);
    // A look-ahead plays nothing.
    const Ptr<DlgContext> look = NewRun(eDlgMode_Evaluate);
    MakeAndUpdate(*first, look, state);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(IdleManager::Get().FindGroup(look->GetIdleOwnerName()), nullptr);
}

// A logic node whose rule holds runs its actions, else its else branch; either way it finishes at once.
TEST_F(SimpleNodes, LogicThenOrElse) {
    PropertySet target;
    const Handle<PropertySet> hTarget =
        Handle<PropertySet>::CreateForObject(String(), GetMetaClassDescription<PropertySet>(), &target);
    DlgNodeLogic* const logic = Add<DlgNodeLogic>("logic");
    Rule& rule = logic->mRule;
    rule.mName = "Doors";
    rule.mConditions.mItems[String("If")] = logictest::MakeItem("Game Logic", {{"Doors", 2, 0}});
    rule.mActions.mItems[String("Then")] = logictest::MakeItem("Game Logic", {{"Alarm", 1, -1, false, 0}});
    rule.mElse.mItems[String("Else")] = logictest::MakeItem("Game Logic", {{"Calm", 1, -1, false, 0}});
    rule.SetTargetProps(hTarget);
    for (const int32_t doors : {2, 3}) {
        target.Clear();
        target.SetKeyValue(Symbol("Doors"), doors);
        target.SetKeyValue(Symbol("Alarm"), int32_t(0));
        target.SetKeyValue(Symbol("Calm"), int32_t(0));
        int32_t state = 0;
        MakeAndUpdate(*logic, NewRun(), state);
        EXPECT_EQ(state, 3);
        int32_t alarm = 0;
        int32_t calm = 0;
        target.GetKeyValue(Symbol("Alarm"), alarm, false);
        target.GetKeyValue(Symbol("Calm"), calm, false);
        EXPECT_EQ(alarm, doors == 2 ? 1 : 0) << doors;
        EXPECT_EQ(calm, doors == 2 ? 0 : 1) << doors;
    }
    // A look-ahead performs nothing.
    target.SetKeyValue(Symbol("Doors"), int32_t(2));
    target.SetKeyValue(Symbol("Alarm"), int32_t(0));
    int32_t state = 0;
    MakeAndUpdate(*logic, NewRun(eDlgMode_Evaluate), state);
    EXPECT_EQ(state, 3);
    int32_t alarm = -1;
    target.GetKeyValue(Symbol("Alarm"), alarm, false);
    EXPECT_EQ(alarm, 0);
}

// A non-blocking script node finishes while its thread still runs; a blocking one reports 2 until the
// thread is dead.
TEST_F(SimpleNodes, BlockingAndNonBlockingScripts) {
    lua_register(ScriptManager::GetState(), "SimpleNodesYield", &luaSimpleNodesYield);
    for (const bool blocking : {false, true}) {
        Eval("simpleDone = 0");
        DlgNodeScript* const script = Add<DlgNodeScript>(blocking ? "blocking" : "free");
        script->mScriptText = "SimpleNodesYield() simpleDone = 1";
        script->mbBlocking = blocking;
        int32_t state = 0;
        const Ptr<DlgNodeInstance> instance = MakeAndUpdate(*script, NewRun(), state);
        EXPECT_EQ(state, blocking ? 2 : 3) << blocking;
        EXPECT_EQ(Eval("return simpleDone"), "0");
        ScriptManager::Update();
        EXPECT_EQ(Eval("return simpleDone"), "1");
        EXPECT_EQ(instance->Update(), 3) << blocking;
    }
}

// A script node run at retire adds its text to the post-exit calls once per execution and runs nothing
// during the dialog; the manager runs the texts when the dialog retires.
TEST_F(SimpleNodes, RetireTimeScriptAddedOncePerExecution) {
    Eval("retired = 0");
    DlgNodeScript* const script = Add<DlgNodeScript>("later");
    script->mScriptText = "retired = retired + 1";
    script->mbExecuteOnInstanceRetire = true;
    script->mbBlocking = true;
    const Ptr<DlgContext> run = NewRun();
    int32_t state = 0;
    const Ptr<DlgNodeInstance> first = MakeAndUpdate(*script, run, state);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(first->Update(), 3);
    MakeAndUpdate(*script, run, state);
    DCArray<String> calls;
    run->GetPostExitScriptCalls(calls);
    EXPECT_EQ(calls.GetSize(), 2);
    EXPECT_EQ(Eval("return retired"), "0");

    const int32_t id = Play("later");
    EXPECT_EQ(mpManager->FindInstance(id), nullptr);
    EXPECT_EQ(Eval("return retired"), "1");
}

// A jump to a name runs that node of the running dialog's own resource next; the nodes in between are
// passed. A return at the top level finishes on the next update while its command is still first.
TEST_F(SimpleNodes, JumpToNameAndTopLevelReturn) {
    DlgNodeStart* const start = Add<DlgNodeStart>("start");
    DlgNodeJump* const jump = Add<DlgNodeJump>("jump", start);
    DlgNodeText* const skipped = Add<DlgNodeText>("skipped", jump);
    Add<DlgNodeText>("target", skipped);
    jump->mJumpToName = Symbol("target");
    const int32_t id = Play("start");
    EXPECT_EQ(mpManager->FindInstance(id), nullptr);
    EXPECT_EQ(Count("jump"), 1);
    EXPECT_EQ(Count("skipped"), 0);
    EXPECT_EQ(Count("target"), 1);

    DlgNodeJump* const back = Add<DlgNodeJump>("back");
    back->mJumpBehavior = DlgNodeJump::eReturn;
    Add<DlgNodeText>("goes on", back);
    const Ptr<DlgContext> run = NewRun();
    int32_t state = 0;
    const Ptr<DlgNodeInstance> instance = MakeAndUpdate(*back, run, state);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(Commands(*run), (std::vector<std::pair<int32_t, int32_t>>{{2, 500}}));
    EXPECT_EQ(instance->Update(), 3);
    EXPECT_TRUE(Commands(*run).empty());
    // Played: the manager takes no return, the node finishes and the dialog goes on.
    const int32_t played = Play("back", 2);
    EXPECT_EQ(mpManager->FindInstance(played), nullptr);
    EXPECT_EQ(Count("goes on"), 1);
}

// A jump whose target cannot be entered for visibility finishes without a command when visibility is
// obeyed and jumps when it is ignored.
TEST_F(SimpleNodes, JumpObeysTargetVisibility) {
    DlgNodeJump* const jump = Add<DlgNodeJump>("jump");
    DlgNodeText* const hidden = Add<DlgNodeText>("hidden");
    hidden->mVisCond.mbDiesOff = true;
    jump->mJumpToName = Symbol("hidden");
    // A dies-off node once visited is hidden.
    Play("hidden");
    for (const int32_t behaviour : {DlgNodeJump::eObeyVisibility, DlgNodeJump::eIgnoreVisibility}) {
        jump->mVisibilityBehavior = behaviour;
        const Ptr<DlgContext> run = NewRun();
        int32_t state = 0;
        MakeAndUpdate(*jump, run, state);
        if (behaviour == DlgNodeJump::eObeyVisibility) {
            EXPECT_EQ(state, 3);
            EXPECT_TRUE(Commands(*run).empty());
        } else {
            EXPECT_EQ(state, 2);
            EXPECT_EQ(Commands(*run), (std::vector<std::pair<int32_t, int32_t>>{{1, 500}}));
        }
    }
}

// A jump to itself ends within one frame (the stuck-instance guard); so does a jump without a target,
// which finishes with a console line, and a jump of an unknown behaviour.
TEST_F(SimpleNodes, SelfAndTargetlessJumpsEndInOneFrame) {
    DlgNodeJump* const self = Add<DlgNodeJump>("self");
    self->mJumpToName = Symbol("self");
    DlgNodeJump* const nowhere = Add<DlgNodeJump>("nowhere");
    Add<DlgNodeText>("after nowhere", nowhere);
    nowhere->mJumpToName = Symbol("no such node");
    DlgNodeJump* const odd = Add<DlgNodeJump>("odd");
    odd->mJumpBehavior = 7;
    odd->mJumpToName = Symbol("self");
    cvtest::ConsoleErrorCount console;
    const int32_t a = Play("self");
    EXPECT_EQ(mpManager->FindInstance(a), nullptr);
    EXPECT_EQ(Count("self"), 25);
    const int32_t b = Play("nowhere");
    EXPECT_EQ(mpManager->FindInstance(b), nullptr);
    EXPECT_EQ(Count("after nowhere"), 1);
    const int32_t c = Play("odd");
    EXPECT_EQ(mpManager->FindInstance(c), nullptr);
    EXPECT_EQ(Count("odd"), 1);
    EXPECT_EQ(console.Texts().size(), 3u);
}

// A jump to its parent goes to the node that owns the chain it lies in; a chain no child holds gives no
// target, with a console line.
TEST_F(SimpleNodes, JumpToParentFindsTheOwner) {
    auto* const owner = Add<dlgtest::ChoicesNode>("owner");
    auto* const choice = dlgtest::AddChild<dlgtest::TestChoice>(owner->mChoices, "choice");
    DlgNodeText* const first = Add<DlgNodeText>("first");
    DlgNodeJump* const jump = Add<DlgNodeJump>("jump");
    jump->mJumpTargetClass = DlgNodeJump::eToParent;
    dlgtest::MakeChain(*choice, {first, jump});
    owner->SetChildSetParents();
    DlgNodeJump* const loose = Add<DlgNodeJump>("loose");
    loose->mJumpTargetClass = DlgNodeJump::eToParent;
    loose->mPrev.SetTarget(DlgObjID("nobody's child"));
    // Damaged links that come round in a circle behind the jump end the walk.
    DlgNodeJump* const circled = Add<DlgNodeJump>("circled");
    circled->mJumpTargetClass = DlgNodeJump::eToParent;
    DlgNodeText* const c1 = Add<DlgNodeText>("c1");
    DlgNodeText* const c2 = Add<DlgNodeText>("c2");
    circled->mPrev.SetTarget(c1->mDlgObjID);
    c1->mPrev.SetTarget(c2->mDlgObjID);
    c2->mPrev.SetTarget(c1->mDlgObjID);
    mDlg->RebuildOwnerIndex();
    const Ptr<DlgContext> run = NewRun();
    for (DlgNodeJump* const node : {jump, loose, circled}) {
        Ptr<DlgNodeInstance> instance;
        node->CreateInstance(instance, run, Handle<Dlg>());
        auto* const jumpInstance = dynamic_cast<DlgNodeInstanceJump*>(instance.get());
        ASSERT_NE(jumpInstance, nullptr);
        cvtest::ConsoleErrorCount console;
        const DlgObjID target = jumpInstance->GetTargetID();
        if (node == jump) {
            EXPECT_EQ(target, owner->mDlgObjID);
            EXPECT_TRUE(console.Texts().empty());
        } else {
            EXPECT_TRUE(target.IsNull());
            EXPECT_EQ(console.Texts().size(), 1u);
        }
    }
}

// A jump that returns runs its target's chain as a subroutine on its own executor and then goes on after
// itself; while the subroutine waits, the jump waits and its leaf is the subroutine's node. The frame step
// of the periodic objects steps the manager.
TEST_F(SimpleNodes, JumpExecuteAndReturnRunsASubroutine) {
    lua_register(ScriptManager::GetState(), "SimpleNodesYield", &luaSimpleNodesYield);
    DlgNodeStart* const start = Add<DlgNodeStart>("start");
    DlgNodeJump* const call = Add<DlgNodeJump>("call", start);
    Add<DlgNodeText>("after call", call);
    call->mJumpBehavior = DlgNodeJump::eJumpExecuteAndReturn;
    call->mJumpToName = Symbol("sub");
    DlgNodeScript* const sub = Add<DlgNodeScript>("sub");
    sub->mScriptText = "SimpleNodesYield()";
    sub->mbBlocking = true;
    Add<DlgNodeText>("sub end", sub);

    const int32_t id = mpManager->RunDlg(NewRun(), DlgObjID("start"), false);
    Periodic::UpdateAll();
    const Ptr<DlgInstance> instance = mpManager->FindInstance(id);
    ASSERT_NE(instance, nullptr);
    const Ptr<DlgNodeInstance> current = instance->GetCurrentNodeInstance();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetNode(), call);
    EXPECT_EQ(current->GetState(), 2);
    const Ptr<DlgNodeInstance> leaf = current->GetLeafInstance();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetNode(), sub);
    EXPECT_EQ(Count("after call"), 0);
    ScriptManager::Update();
    Periodic::UpdateAll();
    EXPECT_EQ(mpManager->FindInstance(id), nullptr);
    EXPECT_EQ(Count("call"), 1);
    EXPECT_EQ(Count("sub end"), 1);
    EXPECT_EQ(Count("after call"), 1);
}

// A wait node's (empty) conditions hold: it finishes in its first update, counted once.
TEST_F(SimpleNodes, WaitWithEmptyConditionsFinishes) {
    DlgNodeWait* const wait = Add<DlgNodeWait>("wait");
    int32_t state = 0;
    MakeAndUpdate(*wait, NewRun(), state);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(Count("wait"), 1);
}

} // namespace
