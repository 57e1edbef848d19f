// The condition runtime: rule, time and input condition instances and their sets, the wait node that
// waits on them, and the conditional node that enters its first visible case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/DlgConditionInstances.h"
#include "dialog/DlgConditionalInstance.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgNodeCallbacks.h"
#include "dialog/DlgSimpleNodeInstances.h"
#include "foundation/FrameTiming.h"
#include "scene/Scene.h"
#include "tests/dialog/DlgSystemTestSupport.h"
#include "tests/logic/LogicTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

using dlgsys::DlgSystemTest;

// A stopwatch whose three counters all read one value, in milliseconds: a tick is 1 ms.
uint64_t gConditionClockMs = 1000;
uint64_t ConditionClockNow() {
    return gConditionClockMs;
}
uint64_t ConditionClockFrequency() {
    return 1000;
}

class DlgConditionRuntime : public DlgSystemTest {
protected:
    void SetUp() override {
        DlgSystemTest::SetUp();
        gConditionClockMs = 1000;
        mpTimer = new Timer(Timer::Sources{&ConditionClockNow, &ConditionClockNow, &ConditionClockFrequency});
        // The first calibration needs ticks since the base readings.
        gConditionClockMs += 1;
        mpTimer->GetSecondsPerTick();
        SetDlgConditionTimer(mpTimer);
    }
    void TearDown() override {
        SetDlgConditionTimer(nullptr);
        delete mpTimer;
        Scene::RemoveAll();
        DlgSystemTest::TearDown();
    }
    static void Advance(double seconds) { gConditionClockMs += uint64_t(seconds * 1000.0 + 0.5); }

    Timer* mpTimer = nullptr;
};

template <class C> C* AddTo(DlgConditionSet& set) {
    C* const condition = new C;
    set.AddCondition(condition);
    return condition;
}

// The conditions table: empty sets hold; open-ended time never does; scaled, paused and caught-up time;
// input ids selected and unknown.
TEST_F(DlgConditionRuntime, EmptySetHoldsAtOnce) {
    DlgConditionSet set;
    DlgConditionSetInstance instance(&set);
    EXPECT_TRUE(instance.Evaluate(nullptr));
    DlgConditionSetInstance none(nullptr);
    EXPECT_TRUE(none.Evaluate(nullptr));
    int32_t id = 7;
    EXPECT_FALSE(none.GetInputID(id));
    EXPECT_EQ(id, -1);
}

TEST_F(DlgConditionRuntime, IndefiniteTimeNeverHolds) {
    DlgConditionSet set;
    DlgConditionTime* const time = AddTo<DlgConditionTime>(set);
    time->mDurationClass = DlgConditionTime::eIndefinitely;
    time->mSeconds = 0.0f;
    DlgConditionSetInstance instance(&set);
    Advance(500.0);
    EXPECT_FALSE(instance.Evaluate(nullptr));
    int32_t id = -1;
    float remaining = 0.0f;
    float duration = 0.0f;
    ASSERT_TRUE(instance.GetTimerInfo(id, remaining, duration));
    EXPECT_NE(id, -1);
    EXPECT_EQ(remaining, 10000.0f);
    EXPECT_EQ(duration, -1.0f);
}

TEST_F(DlgConditionRuntime, TimeFollowsTheBottomSceneScale) {
    DlgConditionSet set;
    AddTo<DlgConditionTime>(set)->mSeconds = 3.0f;
    {
        // No visible scene: real time.
        DlgConditionSetInstance instance(&set);
        Advance(2.9);
        EXPECT_FALSE(instance.Evaluate(nullptr));
        Advance(0.1);
        EXPECT_TRUE(instance.Evaluate(nullptr));
    }
    Scene scene;
    scene.SetName(String("slow.scene"));
    scene.Open();
    scene.SetTimeScale(0.5f);
    ASSERT_EQ(Scene::GetBottomScene(), &scene);
    DlgConditionSetInstance instance(&set);
    Advance(3.0);
    EXPECT_FALSE(instance.Evaluate(nullptr));
    int32_t id = -1;
    float remaining = 0.0f;
    float duration = 0.0f;
    ASSERT_TRUE(instance.GetTimerInfo(id, remaining, duration));
    EXPECT_FLOAT_EQ(remaining, 1.5f);
    EXPECT_FLOAT_EQ(duration, 3.0f);
    Advance(2.9);
    EXPECT_FALSE(instance.Evaluate(nullptr));
    Advance(0.1);
    EXPECT_TRUE(instance.Evaluate(nullptr)) << "6 real seconds at half speed";
    scene.Remove();
}

TEST_F(DlgConditionRuntime, PausedSpanIsNotCountedAndGapsCatchUp) {
    DlgConditionSet set;
    AddTo<DlgConditionTime>(set)->mSeconds = 2.0f;
    DlgConditionSetInstance instance(&set);
    Advance(1.5);
    instance.PauseAll(); // counts the 1.5 s up to the pause
    Advance(100.0);
    EXPECT_FALSE(instance.Evaluate(nullptr)) << "paused";
    instance.ResumeAll();
    Advance(0.4);
    EXPECT_FALSE(instance.Evaluate(nullptr));
    Advance(0.1);
    EXPECT_TRUE(instance.Evaluate(nullptr));

    // Not evaluated for a while: the whole gap counts at the next evaluation.
    DlgConditionSetInstance late(&set);
    Advance(0.0);
    EXPECT_FALSE(late.Evaluate(nullptr));
    Advance(7.0);
    EXPECT_TRUE(late.Evaluate(nullptr));
    // Activating again restarts from 0.
    late.GetInstances()[0]->SetActive(true);
    Advance(1.0);
    EXPECT_FALSE(late.Evaluate(nullptr));
}

TEST_F(DlgConditionRuntime, InputIdSelectedAndUnknown) {
    DlgConditionSet set;
    AddTo<DlgConditionInput>(set);
    AddTo<DlgConditionInput>(set);
    DlgConditionSetInstance first(&set);
    DlgConditionSetInstance second(&set);
    int32_t firstID = -1;
    int32_t secondID = -1;
    ASSERT_TRUE(first.GetInputID(firstID));
    ASSERT_TRUE(second.GetInputID(secondID));
    EXPECT_NE(firstID, secondID);
    const int32_t otherOfFirst = static_cast<DlgConditionInstanceInput*>(first.GetInstances()[0])->miUniqueID;
    EXPECT_NE(otherOfFirst, firstID) << "the last input condition's id is the set's";

    EXPECT_FALSE(first.Evaluate(nullptr));
    SetInputConditionSelected(secondID + firstID + 1000, true); // no live condition has it
    EXPECT_FALSE(first.Evaluate(nullptr));
    EXPECT_FALSE(second.Evaluate(nullptr));
    SetInputConditionSelected(firstID, true);
    SetInputConditionSelected(otherOfFirst, true);
    EXPECT_TRUE(first.Evaluate(nullptr));
    EXPECT_TRUE(first.Evaluate(nullptr)) << "stays selected";
    EXPECT_FALSE(second.Evaluate(nullptr));
    // Inactive, a selected input does not hold.
    first.GetInstances()[0]->SetActive(false);
    EXPECT_FALSE(first.Evaluate(nullptr));
}

TEST_F(DlgConditionRuntime, RuleConditionTestsOnlyAndFirstFalseEndsTheSet) {
    PropertySet target;
    const Handle<PropertySet> hTarget =
        Handle<PropertySet>::CreateForObject(String(), GetMetaClassDescription<PropertySet>(), &target);
    DlgConditionSet set;
    Rule& rule = AddTo<DlgConditionRule>(set)->mRule;
    rule.mConditions.mItems[String("If")] = logictest::MakeItem("Game Logic", {{"Doors", 2, 0}});
    rule.mActions.mItems[String("Then")] = logictest::MakeItem("Game Logic", {{"Alarm", 1, -1, false, 0}});
    rule.SetTargetProps(hTarget);
    AddTo<DlgConditionTime>(set)->mSeconds = 0.0f;
    DlgConditionSetInstance instance(&set);
    target.SetKeyValue(Symbol("Doors"), int32_t(3));
    target.SetKeyValue(Symbol("Alarm"), int32_t(0));
    EXPECT_FALSE(instance.Evaluate(nullptr));
    target.SetKeyValue(Symbol("Doors"), int32_t(2));
    EXPECT_TRUE(instance.Evaluate(nullptr));
    int32_t alarm = -1;
    target.GetKeyValue(Symbol("Alarm"), alarm, false);
    EXPECT_EQ(alarm, 0) << "the rule's actions are not performed";
}

// A condition whose data is gone does not hold; its time answers as open-ended.
TEST_F(DlgConditionRuntime, ConditionDataGone) {
    auto* const time = new DlgConditionTime;
    time->mSeconds = 1.0f;
    DlgConditionInstance* const instance = time->CreateInstance();
    instance->SetActive(true);
    delete time;
    Advance(5.0);
    EXPECT_FALSE(instance->Evaluate(nullptr));
    EXPECT_EQ(static_cast<DlgConditionInstanceTime*>(instance)->GetRemaining(), 10000.0f);
    EXPECT_EQ(static_cast<DlgConditionInstanceTime*>(instance)->GetDuration(), -1.0f);
    delete instance;
}

// A wait node with a 2 s condition waits (2) until 2 s of unpaused time passed since it was made.
TEST_F(DlgConditionRuntime, WaitNodeWaitsOnItsConditions) {
    DlgNodeWait* const wait = Add<DlgNodeWait>("wait");
    AddTo<DlgConditionTime>(*wait)->mSeconds = 2.0f;
    Ptr<DlgNodeInstance> instance;
    wait->CreateInstance(instance, NewRun(), Handle<Dlg>());
    ASSERT_NE(instance, nullptr);
    Advance(1.0);
    EXPECT_EQ(instance->Update(), 2);
    instance->Pause();
    Advance(30.0);
    instance->Resume();
    Advance(0.5);
    EXPECT_EQ(instance->Update(), 2);
    Advance(0.5);
    EXPECT_EQ(instance->Update(), 3);
    EXPECT_EQ(Count("wait"), 1);
}

// ---- conditional ----

class DlgConditionalRun : public DlgConditionRuntime {
protected:
    DlgConditionalCase* AddCase(DlgNodeConditional& node, const char* id, const char* chainStart) {
        auto* const c = new DlgConditionalCase;
        c->mDlgObjID = DlgObjID(id);
        c->mLink.SetTarget(DlgObjID(chainStart));
        node.mCases.AddChild(c);
        return c;
    }
};

TEST_F(DlgConditionalRun, FirstVisibleCaseWins) {
    DlgNodeConditional* const cond = Add<DlgNodeConditional>("cond");
    Add<DlgNodeNotes>("after", cond);
    Add<DlgNodeNotes>("one");
    Add<DlgNodeNotes>("two");
    Add<DlgNodeNotes>("three");
    AddCase(*cond, "k1", "one")->mVisCond.mScriptVisCond = "false";
    AddCase(*cond, "k2", "two")->mVisCond.mScriptVisCond = "caseCalls = caseCalls + 1 return true";
    AddCase(*cond, "k3", "three");
    dlgsys::DlgSystemTest::Eval("caseCalls = 0 cases = '' function CaseBegan(dlg, id, a, b) cases = cases .. "
                                "id .. ',' .. a .. ',' .. b .. ';' end");
    SetNodeBeginCallback(kDlgCallbackType_ConditionalCase, String("CaseBegan"));
    const int32_t id = Play("cond", 2);
    EXPECT_EQ(mpManager->FindInstance(id), nullptr);
    EXPECT_EQ(Count("cond"), 1);
    EXPECT_EQ(Count("one"), 0);
    EXPECT_EQ(Count("two"), 1);
    EXPECT_EQ(Count("three"), 0);
    EXPECT_EQ(Count("after"), 1);
    EXPECT_EQ(Eval("return caseCalls"), "2") << "the case's visibility is tested twice";
    EXPECT_EQ(Eval("return cases"), "dlg_id: " + std::to_string(DlgObjID("k2").GetValue()) + ",0,0;");
}

TEST_F(DlgConditionalRun, AllInvisibleFinishesWithoutAChain) {
    DlgNodeConditional* const cond = Add<DlgNodeConditional>("cond");
    Add<DlgNodeNotes>("after", cond);
    Add<DlgNodeNotes>("one");
    AddCase(*cond, "k1", "one")->mVisCond.mScriptVisCond = "nil";
    AddCase(*cond, "k2", "one")->mVisCond.mScriptVisCond = " false ";
    Ptr<DlgNodeInstance> instance;
    cond->CreateInstance(instance, NewRun(), Handle<Dlg>());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Update(), 3);
    EXPECT_EQ(instance->GetNestedInstance(), nullptr);
    EXPECT_EQ(Count("one"), 0);
    EXPECT_EQ(Count("cond"), 1);
}

// A case without conditions is selectable; a chosen dies-off case is hidden for the next run.
TEST_F(DlgConditionalRun, CaseWithoutConditionsAndDiesOff) {
    DlgNodeConditional* const cond = Add<DlgNodeConditional>("cond");
    Add<DlgNodeNotes>("one");
    Add<DlgNodeNotes>("two");
    AddCase(*cond, "k1", "one")->mVisCond.mbDiesOff = true;
    AddCase(*cond, "k2", "two");
    Play("cond", 2);
    EXPECT_EQ(Count("one"), 1);
    Play("cond", 2);
    EXPECT_EQ(Count("one"), 1);
    EXPECT_EQ(Count("two"), 1);
    // A look-ahead picks without marking or calling back.
    Ptr<DlgNodeInstance> probe;
    cond->CreateInstance(probe, NewRun(eDlgMode_Evaluate), Handle<Dlg>());
    DlgObjID chosen;
    ASSERT_TRUE(probe->GetNextChildForEvaluation(chosen));
    EXPECT_EQ(chosen, DlgObjID("k2"));
}

// The visitor slot of the kind falls back to the plain node-instance slot.
struct ConditionalSeen : DlgContextVisitor {
    void VisitConditional(const Ptr<DlgNodeInstanceConditional>&) override { ++mConditionals; }
    void VisitNodeInstance(const Ptr<DlgNodeInstance>&) override { ++mNodes; }
    int mConditionals = 0;
    int mNodes = 0;
};

TEST_F(DlgConditionalRun, VisitorSlotAndNodeGone) {
    // Not in the resource, so that the test can delete it.
    auto* const cond = new DlgNodeConditional;
    cond->mDlgObjID = DlgObjID("loose");
    AddCase(*cond, "k1", "nowhere");
    Ptr<DlgNodeInstance> instance;
    cond->CreateInstance(instance, NewRun(), Handle<Dlg>());
    const Ptr<ConditionalSeen> seen(new ConditionalSeen);
    instance->AcceptVisitor(seen);
    EXPECT_EQ(seen->mConditionals, 1);
    EXPECT_EQ(seen->mNodes, 0);
    auto* const conditional = static_cast<DlgNodeInstanceConditional*>(instance.get());
    EXPECT_NE(conditional->CreateChildInstance(DlgObjID("not a case")), nullptr);
    delete cond;
    EXPECT_TRUE(conditional->IsCaseVisible(DlgObjID("k1")));
    EXPECT_EQ(conditional->CreateChildInstance(DlgObjID("k1")), nullptr);
    EXPECT_EQ(instance->Update(), 3);
}

} // namespace

// A run that comes to itself again through subroutine jumps (a case's chain that runs its conditional as a
// subroutine; a jump that runs itself by name) nests runs within the frame until it is ended as a whole
// with one report, instead of spending the stack: no nested conditional goes on to its successor.
TEST_F(DlgConditionalRun, SelfRunningSubroutinesEndTheInnermostRun) {
    DlgNodeConditional* const cond = Add<DlgNodeConditional>("cond");
    Add<DlgNodeNotes>("after", cond);
    DlgNodeJump* const toParent = Add<DlgNodeJump>("j");
    toParent->mJumpTargetClass = DlgNodeJump::eToParent;
    toParent->mJumpBehavior = DlgNodeJump::eJumpExecuteAndReturn;
    toParent->mPrev.SetTarget(AddCase(*cond, "k1", "j")->mDlgObjID);
    toParent->mFlags.mFlags |= kDlgNodeFlag_ChainStart;
    DlgNodeJump* const toItself = Add<DlgNodeJump>("self");
    toItself->mJumpToName = Symbol("self");
    toItself->mJumpBehavior = DlgNodeJump::eJumpExecuteAndReturn;
    mDlg->RebuildOwnerIndex();
    for (const char* start : {"cond", "self"}) {
        cvtest::ConsoleErrorCount console;
        const int32_t id = Play(start);
        EXPECT_EQ(mpManager->FindInstance(id), nullptr) << start;
        EXPECT_EQ(console.Texts(), std::vector<std::string>{"Dlg instance " + std::to_string(id) +
                                                            " runs nested more than 64 deep: the run ends"})
            << start;
    }
    EXPECT_GT(Count("cond"), 1);
    EXPECT_EQ(Count("after"), 0);
    EXPECT_GT(Count("self"), 1);
}
