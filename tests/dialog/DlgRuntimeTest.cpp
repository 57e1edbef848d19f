// The Dlg runtime core with stand-in node kinds: a run from start to end in one frame, the stuck-instance
// guard, pausing, stopping, the node budget, hidden chains and dies-off marks, node callbacks by type and
// mode, jumps with pending chains, stop after node, containers running nested chains, the command list and
// the context's run data.
#include <gtest/gtest.h>

#include "dialog/Dlg.h"
#include "dialog/DlgCommandList.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgExecutor.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgNodeCallbacks.h"
#include "dialog/DlgNodeCriteria.h"
#include "foundation/Callbacks.h"
#include "game/logic/DlgServices.h"
#include "game/logic/LogicMetaTypes.h"
#include "lang/LangMetaTypes.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptManager.h"
#include "tests/dialog/DlgRuntimeStubs.h"
#include "tests/logic/LogicTestSupport.h"
#include "tests/script/ScriptHostFixture.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

using dlgstub::Act;
using dlgstub::StubNode;

class DlgRuntime : public cvtest::ScriptHostTest {
protected:
    DlgRuntime() {
        RegisterMetaClassDescriptions();
        RegisterLangMetaClassDescriptions();
        RegisterLogicMetaClassDescriptions();
        RegisterDlgDescriptions();
    }
    void SetUp() override {
        ScriptManager::Initialize();
        mDlg = new Dlg;
        mDlg->mName = "a\"b";
        mhDlg = Handle<Dlg>::CreateForObject(String("a\"b"), GetMetaClassDescription<Dlg>(), mDlg);
        mManager.SetFlags(kDlgExecutorFlags_Manager);
    }
    void TearDown() override {
        mManager.RemoveAll();
        ClearNodeCallbacks();
        DlgContext::SetDownstreamFinder(nullptr);
        ScriptManager::Shutdown();
        mhDlg.Clear();
        delete mDlg;
    }
    Ptr<DlgContext> NewRun(int32_t mode = eDlgMode_Run) {
        return Ptr<DlgContext>(new DlgContext(mhDlg, mode, &mIDs, &mState));
    }
    bool StateHas(const DlgObjID& id, const char* keyName) {
        Symbol key = id.mID;
        return mState.ExistKey(key.Concat(keyName), false);
    }

    ObjCacheManager mCache;
    PropertySet mState;
    UID::Generator mIDs;
    Dlg* mDlg = nullptr;
    Handle<Dlg> mhDlg;
    DlgExecutor mManager;
};

// Records the ids the end callbacks are called with.
struct EndLog {
    void Ended(int32_t id) { mIDs.push_back(id); }
    std::vector<int32_t> mIDs;
};

// The warning that ends a run which never gives up control.
std::string LoopWarning(int32_t id) {
    return "Warning, dialog instance " + std::to_string(id) +
           " appears to be in an infinite loop w/o a node that relinquishes control.  Terminating.";
}

void WatchEnd(DlgInstance& instance, EndLog& log) {
    instance.GetEndCallbacks().Add(new MethodOptimizedImpl<EndLog, void(int32_t)>(&log, &EndLog::Ended));
}

// A dialog whose nodes all finish at once runs start to end in the first frame: each node updated once and
// counted once, the end callbacks called with the id, and the instance removed in that frame.
TEST_F(DlgRuntime, AllFinishingDialogRunsAndGoesInOneFrame) {
    StubNode* const a = dlgstub::Add(*mDlg, "a");
    StubNode* const b = dlgstub::Add(*mDlg, "b", Act::eFinish, a);
    StubNode* const c = dlgstub::Add(*mDlg, "c", Act::eFinish, b);
    const Ptr<DlgContext> run = NewRun();
    const int32_t id = mManager.RunDlg(run, DlgObjID("a"), false);
    ASSERT_EQ(id, run->GetID());
    const Ptr<DlgInstance> instance = mManager.FindInstance(id);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetState(), eDlgInstance_Created);
    EXPECT_EQ(a->mUpdates, 0); // not stepped before the frame
    EndLog ended;
    WatchEnd(*instance, ended);

    mManager.Update();
    EXPECT_EQ(mManager.FindInstance(id), nullptr);
    EXPECT_EQ(mManager.GetNumRunning(), 0);
    EXPECT_EQ(instance->GetState(), eDlgInstance_Finished);
    EXPECT_EQ(ended.mIDs, std::vector<int32_t>{id});
    for (StubNode* node : {a, b, c}) {
        EXPECT_EQ(node->mUpdates, 1);
        EXPECT_EQ(run->GetExecutionCount(node->mDlgObjID), 1);
    }
    EXPECT_EQ(run->GetExecutionCount(DlgObjID("z")), 0);
}

// Two nodes that jump to each other are carried out 25 times in one frame, once after each of 25 updates;
// then the instance is removed with the warning, and the executor goes on with the next instance.
TEST_F(DlgRuntime, MutualJumpsStopAfterTwentyFiveUpdates) {
    StubNode* const j1 = dlgstub::Add(*mDlg, "j1", Act::eJump);
    StubNode* const j2 = dlgstub::Add(*mDlg, "j2", Act::eJump);
    j1->mJumpTarget = DlgObjID("j2");
    j2->mJumpTarget = DlgObjID("j1");
    StubNode* const other = dlgstub::Add(*mDlg, "other", Act::eWait);
    const int32_t stuck = mManager.RunDlg(NewRun(), DlgObjID("j1"), false);
    const int32_t calm = mManager.RunDlg(NewRun(), DlgObjID("other"), false);
    ASSERT_GE(stuck, 1);
    cvtest::ConsoleErrorCount console;
    mManager.Update();
    EXPECT_EQ(j1->mUpdates + j2->mUpdates, 25);
    EXPECT_EQ(j1->mUpdates, 13);
    EXPECT_EQ(j2->mUpdates, 12);
    EXPECT_EQ(mManager.FindInstance(stuck), nullptr);
    EXPECT_NE(mManager.FindInstance(calm), nullptr);
    EXPECT_EQ(other->mUpdates, 1);
    EXPECT_EQ(console.Texts(), std::vector<std::string>{LoopWarning(stuck)});
}

// The command mask from the flags: the manager takes jumps and end-node commands, the jump node's executor
// jumps and returns, every other executor nothing.
TEST_F(DlgRuntime, CommandMaskFromFlags) {
    const int32_t cases[][2] = {{0, 0}, {3, 3}, {2, 5}, {1, 3}, {4, 2}, {6, 7}, {7, 3}};
    DlgExecutor executor;
    for (const auto& c : cases) {
        executor.SetFlags(c[0]);
        EXPECT_EQ(executor.GetCommandMask(), c[1]) << c[0];
    }
}

// A paused instance is not stepped at all; resuming continues with the same node instance. Pause and resume
// reach the current node.
TEST_F(DlgRuntime, PausedInstanceIsNotStepped) {
    StubNode* const waits = dlgstub::Add(*mDlg, "w", Act::eWaitThenFinish);
    waits->mWaitUpdates = 2;
    dlgstub::Add(*mDlg, "after", Act::eWait, waits);
    const int32_t id = mManager.RunDlg(NewRun(), DlgObjID("w"), false);
    mManager.Update();
    const Ptr<DlgInstance> instance = mManager.FindInstance(id);
    ASSERT_NE(instance, nullptr);
    const Ptr<DlgNodeInstance> current = instance->GetCurrentNodeInstance();
    EXPECT_EQ(waits->mUpdates, 1);
    mManager.PauseInstance(id);
    EXPECT_EQ(waits->mPauses, 1);
    mManager.Update();
    mManager.Update();
    EXPECT_EQ(waits->mUpdates, 1);
    mManager.ResumeInstance(id);
    EXPECT_EQ(waits->mResumes, 1);
    mManager.Update();
    EXPECT_EQ(waits->mUpdates, 2);
    EXPECT_EQ(instance->GetCurrentNodeInstance(), current);
    mManager.PauseInstance(9999); // no such instance: nothing
    mManager.ResumeInstance(9999);
}

// A stop that does not remove at once stops the node (once), keeps the instance findable without a current
// node until the next update, and removes it there. Stopping with end callbacks calls them with the id.
TEST_F(DlgRuntime, StopWithoutRemoveNowKeepsItUntilTheNextUpdate) {
    StubNode* const waits = dlgstub::Add(*mDlg, "w", Act::eWait);
    const int32_t id = mManager.RunDlg(NewRun(), DlgObjID("w"), false);
    mManager.Update();
    EndLog ended;
    WatchEnd(*mManager.FindInstance(id), ended);
    mManager.StopInstance(id, false, false);
    EXPECT_EQ(waits->mStops, 1);
    const Ptr<DlgInstance> kept = mManager.FindInstance(id);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetCurrentNodeInstance(), nullptr);
    EXPECT_TRUE(ended.mIDs.empty());
    mManager.Update();
    EXPECT_EQ(mManager.FindInstance(id), nullptr);
    EXPECT_EQ(waits->mStops, 1);

    const int32_t second = mManager.RunDlg(NewRun(), DlgObjID("w"), false);
    EndLog secondEnded;
    WatchEnd(*mManager.FindInstance(second), secondEnded);
    mManager.StopInstance(second, true, true);
    EXPECT_EQ(mManager.FindInstance(second), nullptr);
    EXPECT_EQ(secondEnded.mIDs, std::vector<int32_t>{second});
    mManager.StopInstance(4242, false, false); // queued, finds nothing at the next update
    mManager.Update();
}

// StopAll stops every instance at once without end callbacks.
TEST_F(DlgRuntime, StopAllStopsEveryInstance) {
    StubNode* const waits = dlgstub::Add(*mDlg, "w", Act::eWait);
    for (int i = 0; i < 3; ++i)
        mManager.RunDlg(NewRun(), DlgObjID("w"), false);
    mManager.Update();
    mManager.StopAll();
    EXPECT_EQ(mManager.GetNumRunning(), 0);
    EXPECT_EQ(waits->mStops, 3);
}

// The node budget lets exactly n more node instances be made: 0 finishes at once without a node, and an
// absent budget reads -999.
TEST_F(DlgRuntime, NodeBudgetLimitsTheNodesMade) {
    StubNode* const a = dlgstub::Add(*mDlg, "a");
    StubNode* const b = dlgstub::Add(*mDlg, "b", Act::eFinish, a);
    StubNode* const c = dlgstub::Add(*mDlg, "c", Act::eFinish, b);
    struct Case {
        int32_t budget; // -999: none set
        int ran;
        int32_t left;
    };
    const Case cases[] = {{0, 0, -1}, {1, 1, -1}, {2, 2, -1}, {3, 3, 0}, {5, 3, 2}, {-999, 3, -999}};
    for (const Case& cs : cases) {
        a->mUpdates = b->mUpdates = c->mUpdates = 0;
        const Ptr<DlgContext> run = NewRun();
        EXPECT_EQ(run->GetNodeCount(), -999);
        if (cs.budget != -999)
            run->SetNodeCount(cs.budget);
        const int32_t id = mManager.RunDlg(run, DlgObjID("a"), false);
        ASSERT_NE(id, -1);
        mManager.Update();
        EXPECT_EQ(mManager.FindInstance(id), nullptr) << cs.budget;
        EXPECT_EQ(a->mUpdates + b->mUpdates + c->mUpdates, cs.ran) << cs.budget;
        EXPECT_EQ(run->GetNodeCount(), cs.left) << cs.budget;
    }
}

// A spent budget stays spent: a long run of refusals neither lets a node through nor turns the budget
// into "no budget" (-999) for whoever reads it back.
TEST_F(DlgRuntime, SpentNodeBudgetStaysSpent) {
    const Ptr<DlgContext> run = NewRun();
    run->SetNodeCount(1);
    EXPECT_EQ(run->ConsumeNodeCount(), 0);
    EXPECT_TRUE(DlgContext::NodeCountAllows(0));
    int allowed = 0;
    for (int i = 0; i < 1500; ++i)
        allowed += DlgContext::NodeCountAllows(run->ConsumeNodeCount()) ? 1 : 0;
    EXPECT_EQ(allowed, 0);
    EXPECT_EQ(run->GetNodeCount(), -1);
}

// A chain whose nodes are all hidden ends in one update without beginning any; in run mode only the node
// that was current when the walk began is marked visited (dies-off), not the hidden ones passed over.
TEST_F(DlgRuntime, AllHiddenChainMarksOnlyTheFirstNodeVisited) {
    StubNode* const a = dlgstub::Add(*mDlg, "a");
    StubNode* const b = dlgstub::Add(*mDlg, "b", Act::eFinish, a);
    StubNode* const c = dlgstub::Add(*mDlg, "c", Act::eFinish, b);
    for (StubNode* node : {a, b, c}) {
        node->mVisCond.mbDiesOff = true;
        node->mVisCond.mScriptVisCond = "false";
    }
    SetNodeBeginCallback(kDlgCallbackType_AllNodes, String("Began"));
    Eval("began = 0 function Began() began = began + 1 end");
    const int32_t id = mManager.RunDlg(NewRun(), DlgObjID("a"), false);
    mManager.Update();
    EXPECT_EQ(mManager.FindInstance(id), nullptr);
    EXPECT_EQ(a->mUpdates + b->mUpdates + c->mUpdates, 0);
    EXPECT_EQ(Eval("return began"), "0");
    EXPECT_TRUE(StateHas(a->mDlgObjID, "vis died off"));
    EXPECT_FALSE(StateHas(b->mDlgObjID, "vis died off"));
    EXPECT_FALSE(StateHas(c->mDlgObjID, "vis died off"));
}

// Hidden nodes between visible ones are passed over; a visited dies-off node is hidden for the next run
// that uses the same state set.
TEST_F(DlgRuntime, HiddenNodesArePassedAndDiesOffHolds) {
    StubNode* const a = dlgstub::Add(*mDlg, "a");
    StubNode* const hidden = dlgstub::Add(*mDlg, "hidden", Act::eFinish, a);
    StubNode* const c = dlgstub::Add(*mDlg, "c", Act::eFinish, hidden);
    hidden->mVisCond.mScriptVisCond = " return false ";
    a->mVisCond.mbDiesOff = true;
    mManager.RunDlg(NewRun(), DlgObjID("a"), false);
    mManager.Update();
    EXPECT_EQ(a->mUpdates, 1);
    EXPECT_EQ(hidden->mUpdates, 0);
    EXPECT_EQ(c->mUpdates, 1);
    mManager.RunDlg(NewRun(), DlgObjID("a"), false);
    mManager.Update();
    EXPECT_EQ(a->mUpdates, 1); // died off: passed like the hidden node after it
    EXPECT_EQ(hidden->mUpdates, 0);
    EXPECT_EQ(c->mUpdates, 2);
}

// Hidden nodes whose links go round in a circle end the walk instead of holding the frame.
TEST_F(DlgRuntime, HiddenCircleEndsTheWalk) {
    StubNode* const a = dlgstub::Add(*mDlg, "a");
    StubNode* const b = dlgstub::Add(*mDlg, "b", Act::eFinish, a);
    StubNode* const c = dlgstub::Add(*mDlg, "c", Act::eFinish, b);
    c->mNext.SetTarget(b->mDlgObjID);
    b->mVisCond.mScriptVisCond = "false";
    c->mVisCond.mScriptVisCond = "false";
    const int32_t id = mManager.RunDlg(NewRun(), DlgObjID("a"), false);
    mManager.Update();
    EXPECT_EQ(mManager.FindInstance(id), nullptr);
    EXPECT_EQ(a->mUpdates, 1);
}

// A circle of nodes that finish at once (damaged links: c leads back to b) ends the run where it comes
// round, with the infinite-loop warning, instead of holding the frame for ever; a look-ahead through it
// ends there too.
TEST_F(DlgRuntime, VisibleCircleEndsTheRun) {
    StubNode* const a = dlgstub::Add(*mDlg, "a");
    StubNode* const b = dlgstub::Add(*mDlg, "b", Act::eFinish, a);
    StubNode* const c = dlgstub::Add(*mDlg, "c", Act::eFinish, b);
    c->mNext.SetTarget(b->mDlgObjID);
    const int32_t id = mManager.RunDlg(NewRun(), DlgObjID("a"), false);
    cvtest::ConsoleErrorCount console;
    mManager.Update();
    EXPECT_EQ(mManager.FindInstance(id), nullptr);
    EXPECT_EQ(a->mUpdates, 1);
    EXPECT_EQ(b->mUpdates, 1);
    EXPECT_EQ(c->mUpdates, 1);
    EXPECT_EQ(console.Texts(), std::vector<std::string>{LoopWarning(id)});

    // A look-ahead finishes every node at once: it comes round as well, and ends there.
    DlgEvaluationResult found;
    mManager.EvaluateToNode(found, NewRun(eDlgMode_Evaluate), Handle<Dlg>(), DlgNodeCriteria(), DlgObjID("a"),
                            DlgObjID::Null(), false);
    EXPECT_EQ(found.mpNode.get(), nullptr);
    EXPECT_EQ(c->mUpdates, 2);
    EXPECT_EQ(mManager.GetNumRunning(), 0);
}

// The script visibility condition: a text without "return " is made one, trimmed first; "false", "nil" in
// any case hide; nothing, "0", "true" or a failing text leave the other tests to decide.
TEST_F(DlgRuntime, ScriptVisibilityResults) {
    Eval("FlagOn = true");
    struct Case {
        const char* script;
        bool visible;
    };
    const Case cases[] = {
        {"false", false},
        {" false \n", false},
        {" false ", false},
        {"FALSE", false},
        {"return FALSE_UNSET", false},
        {"nil", false},
        {"return 'NIL'", false},
        {"return 'False'", false},
        {"return 1, false", false},
        {"0", true},
        {"true", true},
        {"FlagOn", true},
        {"", true},
        {"   ", true},
        {"return", true},
        {"x = = 1", true},
        {"local y = 1 return y", true},
    };
    StubNode* const node = dlgstub::Add(*mDlg, "n");
    const Ptr<DlgContext> run = NewRun();
    for (const Case& c : cases) {
        node->mVisCond.mScriptVisCond = c.script;
        Ptr<DlgNodeInstance> instance;
        node->CreateInstance(instance, run, Handle<Dlg>());
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->IsVisible(node, run.get()), c.visible) << '"' << c.script << '"';
    }
    // Without conditions (the node gone) everything is visible.
    DlgVisibilityConditionsOwnerInstance bare;
    EXPECT_TRUE(bare.IsVisible(nullptr, run.get()));
}

// The visibility rule decides alone when there is no other condition: a rule whose condition cannot hold
// hides, and without the rule the object is visible again; dies-off hides only once visited, for every run
// that shares the state set.
TEST_F(DlgRuntime, RuleAndDiesOffVisibility) {
    StubNode* const node = dlgstub::Add(*mDlg, "n");
    const Ptr<DlgContext> run = NewRun();
    Ptr<DlgNodeInstance> instance;
    node->CreateInstance(instance, run, Handle<Dlg>());
    EXPECT_TRUE(instance->IsVisible(node, run.get()));
    node->mVisCond.GetRule()->mConditions.mItems[String("A")] =
        logictest::MakeItem("Missing Set", {{"visited", 1}});
    EXPECT_FALSE(instance->IsVisible(node, run.get()));
    node->mVisCond.DropRule();
    EXPECT_TRUE(instance->IsVisible(node, run.get()));

    node->mVisCond.mbDiesOff = true;
    EXPECT_TRUE(instance->IsVisible(node, run.get()));
    instance->MarkVisited(node, run.get());
    Ptr<DlgNodeInstance> later;
    node->CreateInstance(later, NewRun(), Handle<Dlg>());
    EXPECT_FALSE(later->mbDiedOff);
    EXPECT_FALSE(later->IsVisible(node, NewRun().get())); // the mark is read from the shared state set
    EXPECT_TRUE(later->mbDiedOff);
    PropertySet otherState;
    Ptr<DlgNodeInstance> elsewhere;
    const Ptr<DlgContext> otherRun(new DlgContext(mhDlg, eDlgMode_Run, &mIDs, &otherState));
    node->CreateInstance(elsewhere, otherRun, Handle<Dlg>());
    EXPECT_TRUE(elsewhere->IsVisible(node, otherRun.get()));
}

// Node callbacks: the kind's begin callback, then the type-20 one, for every node that begins in run mode,
// with the resource name unchanged, "dlg_id: " and the unsigned id, the run's id and the count before the
// node ran; end callbacks with the count after. Modes 2 and 3 call none; choices and cases skip type 20.
TEST_F(DlgRuntime, NodeCallbacksByTypeAndMode) {
    Eval("log = '' "
         "function Kind(n, o, a, b) log = log .. 'kind|' .. n .. '|' .. o .. '|' .. a .. '|' .. b .. ';' end "
         "function All(n, o, a, b) log = log .. 'all|' .. o .. '|' .. b .. ';' end "
         "function KindEnd(n, o, a, b) log = log .. 'end|' .. o .. '|' .. b .. ';' end "
         "function Choice(n, o, a, b) log = log .. 'choice|' .. o .. '|' .. a .. ';' end");
    SetNodeBeginCallback(9, String("Kind"));
    SetNodeBeginCallback(kDlgCallbackType_AllNodes, String("All"));
    SetNodeEndCallback(9, String("KindEnd"));
    SetNodeBeginCallback(kDlgCallbackType_Choice, String("Choice"));
    StubNode* const first = dlgstub::AddNode(*mDlg, DlgObjID(Symbol(uint64_t(42))));
    StubNode* const second = dlgstub::AddNode(*mDlg, DlgObjID(Symbol(0xFFFFFFFFFFFFFFFFull)), first);
    second->mTypeID = 12; // another kind: only the type-20 callback
    const Ptr<DlgContext> run = NewRun();
    const std::string id = std::to_string(run->GetID());
    mManager.RunDlg(run, first->mDlgObjID, false);
    mManager.Update();
    EXPECT_EQ(Eval("return log"), "kind|a\"b|dlg_id: 42|" + id +
                                      "|0;all|dlg_id: 42|0;end|dlg_id: 42|1;"
                                      "all|dlg_id: 18446744073709551615|0;");

    for (const int32_t mode : {eDlgMode_Evaluate, eDlgMode_Text}) {
        Eval("log = ''");
        DlgExecutor look;
        look.RunDlg(NewRun(mode), first->mDlgObjID, true);
        EXPECT_EQ(Eval("return log"), "") << mode;
    }
    Eval("log = ''");
    CallNodeBeginCallback(kDlgCallbackType_Choice, mhDlg, DlgObjID(Symbol(uint64_t(7))), 0, 0);
    CallNodeBeginCallback(kDlgCallbackType_ConditionalCase, mhDlg, DlgObjID(Symbol(uint64_t(7))), 0, 0);
    EXPECT_EQ(Eval("return log"), "choice|dlg_id: 7|0;");
    SetNodeBeginCallback(kDlgCallbackType_Choice, String());
    CallNodeBeginCallback(kDlgCallbackType_Choice, mhDlg, DlgObjID(Symbol(uint64_t(7))), 0, 0);
    EXPECT_EQ(Eval("return log"), "choice|dlg_id: 7|0;");
}

// Without a script host no script text runs: no callback is called and a script condition is not run (the
// node plays), each with a console line.
TEST_F(DlgRuntime, NoScriptRunsWithoutAScriptHost) {
    SetNodeBeginCallback(9, String("Kind"));
    StubNode* const node = dlgstub::Add(*mDlg, "a");
    node->mVisCond.mScriptVisCond = "false";
    ScriptManager::Shutdown();
    cvtest::ConsoleErrorCount console;
    mManager.RunDlg(NewRun(), DlgObjID("a"), false);
    mManager.Update();
    EXPECT_EQ(node->mUpdates, 1);
    EXPECT_EQ(console.Errors(), 3); // the instance's and the node's visibility tests, the callback
    EXPECT_EQ(mManager.GetNumRunning(), 0);
    ScriptManager::Initialize();
}

// The start node's instance is made (and initialised) once per run; a missing start node starts nothing.
TEST_F(DlgRuntime, StartNodeInitialisesOncePerRun) {
    StubNode* const start = dlgstub::Add(*mDlg, "seq", Act::eWait, nullptr, 14);
    mManager.RunDlg(NewRun(), DlgObjID("seq"), false);
    EXPECT_EQ(start->mInitialised, 1);
    mManager.Update();
    EXPECT_EQ(start->mInitialised, 1);
    mManager.RunDlg(NewRun(), DlgObjID("seq"), true);
    EXPECT_EQ(start->mInitialised, 2);
    EXPECT_EQ(start->mUpdates, 2); // stepped at once
    EXPECT_EQ(mManager.RunDlg(NewRun(), DlgObjID("missing"), false), -1);
    EXPECT_EQ(mManager.RunDlg(nullptr, DlgObjID("seq"), false), -1);
    EXPECT_EQ(mManager.GetNumRunning(), 2);
}

// An executor that refuses the start adds nothing.
class RefusingExecutor : public DlgExecutor {
public:
    bool AllowStart(DlgVisibilityConditionsOwnerInstance&, DlgStatePropKeyOwner* owner,
                    const Ptr<DlgContext>& instance) override {
        mAsked.push_back(instance.get());
        mOwner = owner;
        return false;
    }
    std::vector<DlgContext*> mAsked;
    DlgStatePropKeyOwner* mOwner = nullptr;
};

TEST_F(DlgRuntime, RefusedStartAddsNothing) {
    StubNode* const start = dlgstub::Add(*mDlg, "a");
    RefusingExecutor executor;
    EXPECT_EQ(executor.RunDlg(NewRun(), DlgObjID("a"), false), -1);
    EXPECT_EQ(executor.GetNumRunning(), 0);
    ASSERT_EQ(executor.mAsked.size(), 1u);
    EXPECT_EQ(executor.mOwner, static_cast<DlgStatePropKeyOwner*>(start));
    EXPECT_EQ(start->mInitialised, 1);
}

// A jump with pending chains runs the target chain, then each pending chain in order, each first node
// tested for visibility by the update that would begin it.
TEST_F(DlgRuntime, JumpRunsTargetThenPendingChains) {
    StubNode* const jump = dlgstub::Add(*mDlg, "jump", Act::eJump);
    StubNode* const t1 = dlgstub::Add(*mDlg, "t1");
    StubNode* const t2 = dlgstub::Add(*mDlg, "t2", Act::eFinish, t1);
    StubNode* const p1 = dlgstub::Add(*mDlg, "p1");
    StubNode* const hidden = dlgstub::Add(*mDlg, "p2");
    StubNode* const after = dlgstub::Add(*mDlg, "p2next", Act::eFinish, hidden);
    StubNode* const p3 = dlgstub::Add(*mDlg, "p3");
    StubNode* const skipped = dlgstub::Add(*mDlg, "skipped", Act::eFinish, jump);
    hidden->mVisCond.mScriptVisCond = "false";
    jump->mJumpTarget = DlgObjID("t1");
    jump->mPending.PushBack(DlgObjIDAndDlg(DlgObjID("p1"), Handle<Dlg>()));
    jump->mPending.PushBack(DlgObjIDAndDlg(DlgObjID("gone"), mhDlg));
    jump->mPending.PushBack(DlgObjIDAndDlg(DlgObjID("p2"), mhDlg));
    jump->mPending.PushBack(DlgObjIDAndDlg(DlgObjID("p3"), mhDlg));
    std::vector<std::string> order;
    const int32_t id = mManager.RunDlg(NewRun(), DlgObjID("jump"), false);
    mManager.Update();
    EXPECT_EQ(mManager.FindInstance(id), nullptr);
    EXPECT_EQ(jump->mStops, 1); // stopped when jumped away from
    for (StubNode* ran : {jump, t1, t2, p1, after, p3})
        EXPECT_EQ(ran->mUpdates, 1) << ran->mDlgObjID.mID.GetCRC();
    EXPECT_EQ(hidden->mUpdates, 0);
    EXPECT_EQ(skipped->mUpdates, 0);
}

// A jump whose target the resource no longer holds goes on with its pending chains, as a run whose start
// node is gone does: a taken choice whose pre-choice chain is missing still plays the choice's own chain.
TEST_F(DlgRuntime, JumpToAMissingTargetRunsThePendingChains) {
    StubNode* const jump = dlgstub::Add(*mDlg, "jump", Act::eJump);
    StubNode* const p1 = dlgstub::Add(*mDlg, "p1");
    StubNode* const p2 = dlgstub::Add(*mDlg, "p2");
    jump->mJumpTarget = DlgObjID("gone");
    jump->mPending.PushBack(DlgObjIDAndDlg(DlgObjID("p1"), mhDlg));
    jump->mPending.PushBack(DlgObjIDAndDlg(DlgObjID("p2"), mhDlg));
    const int32_t id = mManager.RunDlg(NewRun(), DlgObjID("jump"), false);
    mManager.Update();
    EXPECT_EQ(mManager.FindInstance(id), nullptr);
    EXPECT_EQ(p1->mUpdates, 1);
    EXPECT_EQ(p2->mUpdates, 1);
}

// A look-ahead made on a played run while a jump waits in its command list leaves the jump whole: the run
// still goes to the jump's target afterwards.
TEST_F(DlgRuntime, EvaluationKeepsAPendingJumpsTarget) {
    dlgstub::Add(*mDlg, "wait", Act::eWait);
    StubNode* const target = dlgstub::Add(*mDlg, "target", Act::eWait);
    const int32_t id = mManager.RunDlg(NewRun(), DlgObjID("wait"), false);
    mManager.Update();
    const Ptr<DlgInstance> instance = mManager.FindInstance(id);
    ASSERT_NE(instance, nullptr);
    DlgCommand& jump = instance->GetCommandList()->Insert(eDlgCmd_Jump, 500);
    jump.mArgs.SetKeyValue(Symbol("jump to node id"), DlgObjID("target"));
    jump.mArgs.SetKeyValue(Symbol("jump to node dlg"), mhDlg);
    DlgEvaluationResult result;
    mManager.EvaluateToNode(result, Ptr<DlgContext>(instance.get()), Handle<Dlg>(), DlgNodeCriteria(),
                            DlgObjID("target"), DlgObjID::Null(), false);
    ASSERT_EQ(instance->GetCommandList()->GetSize(), 1);
    DlgObjID kept;
    EXPECT_TRUE(
        instance->GetCommandList()->GetFirst()->mArgs.GetKeyValue(Symbol("jump to node id"), kept, false));
    EXPECT_EQ(kept, DlgObjID("target"));
    const int updatesBefore = target->mUpdates;
    mManager.Update();
    EXPECT_EQ(target->mUpdates, updatesBefore + 1);
    ASSERT_NE(mManager.FindInstance(id), nullptr);
    EXPECT_EQ(mManager.FindInstance(id)->GetCurrentNodeInstance()->GetNode(), target);
}

// A container executor (flags 0) leaves a nested jump in the shared list for the top level.
TEST_F(DlgRuntime, CommandsTheMaskRefusesStayFirst) {
    dlgstub::Add(*mDlg, "a", Act::eWait);
    const Ptr<DlgContext> run = NewRun();
    DlgExecutor nested;
    nested.RunDlg(run, DlgObjID("a"), false);
    run->GetCommandList()->Insert(eDlgCmd_Jump, kDlgCmdPriority_Choice);
    const Ptr<DlgInstance> instance = nested.FindInstance(run->GetID());
    EXPECT_FALSE(instance->ProcessCommand(nested.GetCommandMask()));
    EXPECT_FALSE(instance->ProcessCommand(eDlgCmdMask_Return | eDlgCmdMask_EndNode));
    EXPECT_EQ(run->GetCommandList()->GetSize(), 1);
    run->GetCommandList()->Insert(eDlgCmd_StopAdvance, kDlgCmdPriority_Finder);
    EXPECT_FALSE(instance->ProcessCommand(eDlgCmdMask_Jump | eDlgCmdMask_Return | eDlgCmdMask_EndNode));
    EXPECT_EQ(run->GetCommandList()->GetSize(), 2);
}

// Stop after node: the current node ends, an end-node command is queued (state 4), the manager carries it
// out and the next update finishes the instance; the chain after the node never begins.
TEST_F(DlgRuntime, StopAfterNodeEndsAfterTheCurrentNode) {
    StubNode* const a = dlgstub::Add(*mDlg, "a", Act::eWaitThenFinish);
    StubNode* const b = dlgstub::Add(*mDlg, "b", Act::eFinish, a);
    const Ptr<DlgContext> run = NewRun();
    const int32_t id = mManager.RunDlg(run, DlgObjID("a"), false);
    mManager.Update();
    const Ptr<DlgInstance> instance = mManager.FindInstance(id);
    mManager.StopAfterNode(id);
    EXPECT_TRUE(instance->IsStopAfterNode());
    EXPECT_EQ(instance->Update(), eDlgInstance_StoppedAfterNode);
    EXPECT_FALSE(instance->IsStopAfterNode());
    ASSERT_EQ(run->GetCommandList()->GetSize(), 1);
    EXPECT_EQ(run->GetCommandList()->GetFirst()->mType, eDlgCmd_EndNode);
    EXPECT_EQ(run->GetCommandList()->GetFirst()->mPriority, 1000);
    EXPECT_FALSE(instance->ProcessCommand(eDlgCmdMask_Jump | eDlgCmdMask_Return)); // not an end-node mask
    EXPECT_TRUE(instance->ProcessCommand(mManager.GetCommandMask()));
    EXPECT_TRUE(run->GetCommandList()->IsEmpty());
    EXPECT_EQ(instance->Update(), eDlgInstance_Finished);
    EXPECT_EQ(a->mUpdates, 2);
    EXPECT_EQ(b->mUpdates, 0);

    // Through the manager the whole stop happens in one frame.
    a->mUpdates = 0;
    const int32_t second = mManager.RunDlg(NewRun(), DlgObjID("a"), false);
    mManager.Update();
    mManager.StopAfterNode(second);
    mManager.Update();
    EXPECT_EQ(mManager.FindInstance(second), nullptr);
    EXPECT_EQ(a->mUpdates, 2);
    EXPECT_EQ(b->mUpdates, 0);
}

// A container whose chain finishes at once goes from state 1 to 3 in one update; one whose chain waits
// stays in 2 and steps its executor once per update, never twice in the update that started it.
TEST_F(DlgRuntime, ContainerRunsItsChainNested) {
    dlgstub::StubContainer* const quick = dlgstub::AddNode<dlgstub::StubContainer>(*mDlg, DlgObjID("quick"));
    dlgstub::StubContainer* const slow = dlgstub::AddNode<dlgstub::StubContainer>(*mDlg, DlgObjID("slow"));
    auto* const quickCase = dlgtest::AddChild<dlgstub::StubCase>(quick->mCases, "qc");
    auto* const slowCase = dlgtest::AddChild<dlgstub::StubCase>(slow->mCases, "sc");
    StubNode* const n1 = dlgstub::Add(*mDlg, "n1");
    StubNode* const n2 = dlgstub::Add(*mDlg, "n2", Act::eFinish, n1);
    StubNode* const w = dlgstub::Add(*mDlg, "w", Act::eWaitThenFinish);
    w->mWaitUpdates = 2;
    quickCase->mLink.SetTarget(n1->mDlgObjID);
    slowCase->mLink.SetTarget(w->mDlgObjID);
    quick->SetChildSetParents();
    slow->SetChildSetParents();
    mDlg->RebuildOwnerIndex();
    const Ptr<DlgContext> run = NewRun();

    Ptr<DlgNodeInstance> container;
    quick->CreateInstance(container, run, Handle<Dlg>());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->Update(), eDlgNodeState_Finished);
    EXPECT_EQ(n1->mUpdates + n2->mUpdates, 2);
    EXPECT_EQ(run->GetExecutionCount(quick->mDlgObjID), 1);

    slow->CreateInstance(container, run, Handle<Dlg>());
    EXPECT_EQ(container->Update(), eDlgNodeState_Waiting);
    EXPECT_EQ(w->mUpdates, 1);
    const Ptr<DlgInstance> nested = container->GetNestedInstance();
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetID(), run->GetID()); // the run's id, shared
    EXPECT_EQ(container->Update(), eDlgNodeState_Waiting);
    EXPECT_EQ(w->mUpdates, 2);
    EXPECT_EQ(container->Update(), eDlgNodeState_Finished);
    EXPECT_EQ(w->mUpdates, 3);
    EXPECT_EQ(container->GetNestedInstance(), nullptr);

    // Inside a run: the innermost instance is the nested one; stopping the run stops the nested node.
    w->mAct = Act::eWait;
    const int32_t id = mManager.RunDlg(NewRun(), DlgObjID("slow"), false);
    mManager.Update();
    const Ptr<DlgInstance> top = mManager.FindInstance(id);
    ASSERT_NE(top, nullptr);
    EXPECT_NE(top->GetInnermostInstance(), top);
    EXPECT_EQ(top->GetInnermostInstance(), top->GetCurrentNodeInstance()->GetNestedInstance());
    const int stops = w->mStops;
    mManager.StopInstance(id, true, false);
    EXPECT_EQ(w->mStops, stops + 1);
}

// Instances that share an id (the nested runs of one container) are removed as themselves: the one that
// finished goes, the one that waits stays.
TEST_F(DlgRuntime, FinishedInstanceGoesNotItsNamesake) {
    StubNode* const waits = dlgstub::Add(*mDlg, "w", Act::eWait);
    StubNode* const quick = dlgstub::Add(*mDlg, "q");
    const Ptr<DlgContext> run = NewRun();
    DlgExecutor nested;
    EXPECT_EQ(nested.RunDlg(run, DlgObjID("w"), false), run->GetID());
    EXPECT_EQ(nested.RunDlg(run, DlgObjID("q"), false), run->GetID());
    nested.Update();
    ASSERT_EQ(nested.GetNumRunning(), 1);
    const Ptr<DlgNodeInstance> current = nested.FindInstance(run->GetID())->GetCurrentNodeInstance();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetNode(), waits);
    EXPECT_EQ(quick->mUpdates, 1);
}

// A waiting container whose nested run was stopped from outside finishes at its next update.
TEST_F(DlgRuntime, ContainerWithNothingLeftFinishes) {
    dlgstub::StubContainer* const slow = dlgstub::AddNode<dlgstub::StubContainer>(*mDlg, DlgObjID("slow"));
    auto* const slowCase = dlgtest::AddChild<dlgstub::StubCase>(slow->mCases, "sc");
    StubNode* const w = dlgstub::Add(*mDlg, "w", Act::eWait);
    slowCase->mLink.SetTarget(w->mDlgObjID);
    Ptr<DlgNodeInstance> container;
    slow->CreateInstance(container, NewRun(), Handle<Dlg>());
    EXPECT_EQ(container->Update(), eDlgNodeState_Waiting);
    static_cast<dlgstub::StubContainerInstance*>(container.get())->GetExecutor().StopAll();
    EXPECT_EQ(w->mStops, 1);
    EXPECT_EQ(container->Update(), eDlgNodeState_Finished);
    EXPECT_EQ(w->mUpdates, 1);
}

// The registered kinds reach the runtime through the makers installed for their type ids: a start and a
// marker node run and are counted; a kind without a maker builds nothing and is passed over.
class PlainFinishInstance : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    int32_t Update() override {
        StartUpdate(false);
        if (DlgNode* const node = GetNode(); node && GetState() == eDlgNodeState_Created)
            IncrementExecutionCount(node->mDlgObjID);
        SetState(eDlgNodeState_Finished);
        return GetState();
    }
};

void MakePlainFinish(DlgNode& node, Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                     const Handle<Dlg>& dlg) {
    DlgMakeNodeInstance<PlainFinishInstance>(out, parent, dlg, &node);
}

TEST_F(DlgRuntime, RegisteredKindsRunThroughTheirMakers) {
    constexpr int32_t kStart = 11;
    constexpr int32_t kText = 12;
    constexpr int32_t kMarker = 17;
    SetDlgNodeInstanceMaker(kStart, &MakePlainFinish);
    SetDlgNodeInstanceMaker(kMarker, &MakePlainFinish);
    DlgNodeStart* const start = dlgstub::AddNode<DlgNodeStart>(*mDlg, DlgObjID("start"));
    DlgNodeText* const text = dlgstub::AddNode<DlgNodeText>(*mDlg, DlgObjID("text"), start);
    DlgNodeMarker* const marker = dlgstub::AddNode<DlgNodeMarker>(*mDlg, DlgObjID("marker"), text);
    ASSERT_EQ(GetDlgNodeInstanceMaker(kText), nullptr);
    const Ptr<DlgContext> run = NewRun();
    const int32_t id = mManager.RunDlg(run, start->mDlgObjID, false);
    ASSERT_EQ(id, run->GetID());
    mManager.Update();
    EXPECT_EQ(mManager.FindInstance(id), nullptr);
    EXPECT_EQ(run->GetExecutionCount(start->mDlgObjID), 1);
    EXPECT_EQ(run->GetExecutionCount(text->mDlgObjID), 0);
    EXPECT_EQ(run->GetExecutionCount(marker->mDlgObjID), 1);
    SetDlgNodeInstanceMaker(kStart, nullptr);
    SetDlgNodeInstanceMaker(kMarker, nullptr);
}

// A run from a child: the chain its head links to runs, visitors see the child once, and in run mode a
// dies-off child is marked visited. A missing child or owner starts nothing, nor a child no longer visible.
TEST_F(DlgRuntime, RunFromChildRunsItsChain) {
    dlgstub::StubContainer* const owner = dlgstub::AddNode<dlgstub::StubContainer>(*mDlg, DlgObjID("owner"));
    auto* const child = dlgtest::AddChild<dlgstub::StubCase>(owner->mCases, "case");
    StubNode* const n = dlgstub::Add(*mDlg, "n", Act::eWait);
    child->mLink.SetTarget(n->mDlgObjID);
    child->mVisCond.mbDiesOff = true;
    owner->SetChildSetParents();
    mDlg->RebuildOwnerIndex();

    struct Watcher : DlgContextVisitor {
        void VisitChildInstance(const Ptr<DlgChildInstance>& c) override {
            mChildren.push_back(c->GetChildID());
        }
        void VisitNodeInstance(const Ptr<DlgNodeInstance>& i) override { mNodes.push_back(i->GetNode()); }
        std::vector<DlgObjID> mChildren;
        std::vector<DlgNode*> mNodes;
    };
    const Ptr<Watcher> watcher(new Watcher);
    const Ptr<DlgContext> run = NewRun();
    run->AddVisitor(Ptr<DlgContextVisitor>(watcher.get()));
    const int32_t id = mManager.RunDlgFromChild(run, DlgObjID("case"), DlgObjID("owner"), false);
    ASSERT_EQ(id, run->GetID());
    EXPECT_EQ(watcher->mChildren, std::vector<DlgObjID>{DlgObjID("case")});
    EXPECT_TRUE(StateHas(child->mDlgObjID, "vis died off"));
    mManager.Update();
    EXPECT_EQ(n->mUpdates, 1);
    EXPECT_EQ(watcher->mNodes, std::vector<DlgNode*>{n});
    EXPECT_EQ(mManager.RunDlgFromChild(NewRun(), DlgObjID("nope"), DlgObjID("owner"), false), -1);
    EXPECT_EQ(mManager.RunDlgFromChild(NewRun(), DlgObjID("case"), DlgObjID("nope"), false), -1);
    // The case died off with its run: it is no longer visible, so it starts nothing.
    const int32_t running = mManager.GetNumRunning();
    EXPECT_EQ(mManager.RunDlgFromChild(NewRun(), DlgObjID("case"), DlgObjID("owner"), false), -1);
    EXPECT_EQ(mManager.GetNumRunning(), running);
}

// A child whose chain leads to no node starts nothing, and a dies-off child is not marked visited by the
// refused start: it is still there to be played once its chain is.
TEST_F(DlgRuntime, RefusedRunFromChildLeavesNoMark) {
    dlgstub::StubContainer* const owner = dlgstub::AddNode<dlgstub::StubContainer>(*mDlg, DlgObjID("owner"));
    auto* const child = dlgtest::AddChild<dlgstub::StubCase>(owner->mCases, "case");
    child->mLink.SetTarget(DlgObjID("gone"));
    child->mVisCond.mbDiesOff = true;
    owner->SetChildSetParents();
    mDlg->RebuildOwnerIndex();
    EXPECT_EQ(mManager.RunDlgFromChild(NewRun(), DlgObjID("case"), DlgObjID("owner"), false), -1);
    EXPECT_EQ(mManager.GetNumRunning(), 0);
    EXPECT_FALSE(StateHas(child->mDlgObjID, "vis died off"));
    StubNode* const n = dlgstub::Add(*mDlg, "gone", Act::eWait);
    EXPECT_NE(mManager.RunDlgFromChild(NewRun(), DlgObjID("case"), DlgObjID("owner"), false), -1);
    EXPECT_TRUE(StateHas(child->mDlgObjID, "vis died off"));
    mManager.Update();
    EXPECT_EQ(n->mUpdates, 1);
}

// A retire request: the next update answers 4 without the kind's work, the stop runs once; a second
// Retire changes nothing. The dialog instance drops the node and finishes.
TEST_F(DlgRuntime, RetireRequestStopsOnce) {
    StubNode* const a = dlgstub::Add(*mDlg, "a", Act::eWait);
    dlgstub::Add(*mDlg, "b", Act::eWait, a);
    const int32_t id = mManager.RunDlg(NewRun(), DlgObjID("a"), false);
    const Ptr<DlgInstance> instance = mManager.FindInstance(id);
    const Ptr<DlgNodeInstance> node = instance->GetCurrentNodeInstance();
    node->mbRetireRequest = true;
    mManager.Update();
    EXPECT_EQ(node->GetState(), eDlgNodeState_Retired);
    EXPECT_EQ(a->mUpdates, 0);
    EXPECT_EQ(a->mStops, 1);
    node->Retire();
    EXPECT_EQ(a->mStops, 1);
    EXPECT_EQ(mManager.FindInstance(id), nullptr);
}

// The downstream look-ahead asks for the node kinds of the mask from the node after the node (or the
// child's first node), with the budget, and writes back what is left; no mask is visible, and with no
// look-ahead installed nothing is found.
const DlgNodeCriteria* sAskedCriteria = nullptr;
std::vector<int32_t> sAskedKinds;
DlgObjID sAskedStart;
int32_t sAskedBudget = 0;

bool FindDownstream(const Ptr<DlgContext>& evaluation, const DlgNodeCriteria& criteria,
                    const DlgObjID& start) {
    sAskedCriteria = &criteria;
    sAskedKinds.assign(criteria.mClassIDs.begin(), criteria.mClassIDs.end());
    sAskedStart = start;
    sAskedBudget = evaluation->GetNodeCount();
    EXPECT_EQ(evaluation->GetMode(), eDlgMode_Evaluate);
    evaluation->SetNodeCount(sAskedBudget - 3);
    return start == DlgObjID("next");
}

TEST_F(DlgRuntime, DownstreamVisibility) {
    StubNode* const node = dlgstub::Add(*mDlg, "node");
    StubNode* const next = dlgstub::Add(*mDlg, "next", Act::eFinish, node);
    node->mVisCond.mDownstreamVisCond.SetNodeType(3, true);
    node->mVisCond.mDownstreamVisCond.SetNodeType(17, true);
    node->mVisCond.mDownstreamVisCond.mMaxNumNodeEvals = 10;
    const Ptr<DlgContext> run = NewRun();
    Ptr<DlgNodeInstance> instance;
    node->CreateInstance(instance, run, Handle<Dlg>());
    EXPECT_FALSE(instance->IsVisible(node, run.get())); // no look-ahead installed

    DlgContext::SetDownstreamFinder(&FindDownstream);
    EXPECT_TRUE(instance->IsVisible(node, run.get()));
    EXPECT_EQ(sAskedKinds, (std::vector<int32_t>{3, 17}));
    EXPECT_EQ(sAskedStart, DlgObjID("next"));
    EXPECT_EQ(sAskedBudget, 10);
    int32_t budget = 6;
    EXPECT_FALSE(DlgContext::EvaluateDownstreamVisibility(next->mVisCond.mDownstreamVisCond, *run, budget,
                                                          next,
                                                          nullptr) == false); // empty mask: visible
    EXPECT_EQ(budget, 6);
    EXPECT_FALSE(DlgContext::EvaluateDownstreamVisibility(node->mVisCond.mDownstreamVisCond, *run, budget,
                                                          next, nullptr));
    EXPECT_EQ(budget, 3);
    EXPECT_FALSE(DlgContext::EvaluateDownstreamVisibility(node->mVisCond.mDownstreamVisCond, *run, budget,
                                                          nullptr, nullptr));
}

// A child instance whose owner no longer holds the child reports not downstream-visible and registers no
// state key; one whose child is there registers its dies-off key.
TEST_F(DlgRuntime, ChildInstanceOfAMissingChild) {
    dlgstub::StubContainer* const owner = dlgstub::AddNode<dlgstub::StubContainer>(*mDlg, DlgObjID("owner"));
    auto* const child = dlgtest::AddChild<dlgstub::StubCase>(owner->mCases, "case");
    const Ptr<DlgContext> run = NewRun();
    Ptr<DlgChildInstance> missing;
    child->CreateInstance(missing, run, Handle<Dlg>(), owner, DlgObjID("other"));
    EXPECT_EQ(missing->GetChild(), nullptr);
    EXPECT_FALSE(missing->IsDownstreamVisible());
    EXPECT_EQ(missing->GetConditions(), nullptr);
    EXPECT_TRUE(child->GetStateKeys().empty());
    Ptr<DlgChildInstance> found;
    child->CreateInstance(found, run, Handle<Dlg>(), owner, DlgObjID("case"));
    EXPECT_EQ(found->GetChild(), child);
    EXPECT_EQ(found->GetConditions(), &child->mVisCond);
    Symbol expected("case");
    EXPECT_EQ(child->GetStateKey(256), expected.Concat("vis died off"));
}

// Commands go after every command of equal or higher priority; a copy keeps types and priorities with empty
// argument sets; a snapshot brings the list back, or empties it when there was none.
TEST_F(DlgRuntime, CommandListOrderCopiesAndSnapshots) {
    DlgCommandList list;
    list.Insert(eDlgCmd_Jump, 500).mArgs.SetKeyValue(Symbol("first"), int32_t(1));
    list.Insert(eDlgCmd_StopAdvance, 2000);
    list.Insert(eDlgCmd_EndNode, 500);
    list.Insert(eDlgCmd_Return, 499);
    std::vector<std::pair<int32_t, int32_t>> seen;
    list.ForEach([&seen](const DlgCommand& c) { seen.emplace_back(c.mType, c.mPriority); });
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{4, 2000}, {1, 500}, {3, 500}, {2, 499}}));
    const DlgCommandList copy(list);
    std::vector<std::pair<int32_t, int32_t>> copied;
    int argKeys = 0;
    copy.ForEach([&](const DlgCommand& c) {
        copied.emplace_back(c.mType, c.mPriority);
        argKeys += const_cast<PropertySet&>(c.mArgs).GetNumKeys(false);
    });
    EXPECT_EQ(copied, seen);
    EXPECT_EQ(argKeys, 0);

    const Ptr<DlgContext> run = NewRun();
    DlgCommandSnapshot none;
    run->SaveCommands(none);
    run->GetCommandList()->Insert(eDlgCmd_StopAdvance, 2000);
    run->RestoreCommands(none);
    EXPECT_TRUE(run->GetCommandList()->IsEmpty());
    run->GetCommandList()->Insert(eDlgCmd_Jump, 500);
    DlgCommandSnapshot one;
    run->SaveCommands(one);
    run->GetCommandList()->Insert(eDlgCmd_StopAdvance, 2000);
    run->GetCommandList()->Insert(eDlgCmd_StopAdvance, 2000);
    run->RestoreCommands(one);
    ASSERT_EQ(run->GetCommandList()->GetSize(), 1);
    EXPECT_EQ(run->GetCommandList()->GetFirst()->mType, eDlgCmd_Jump);
    EXPECT_TRUE(list.RemoveFirst());
    EXPECT_EQ(list.GetFirst()->mType, eDlgCmd_Jump);
}

// Copies of a context share the run: its id, state set, runtime state and command list; the mode and the
// resource are copied, the visitors too, not yet notified. Post-exit calls and the idle owner name.
TEST_F(DlgRuntime, DerivedContextsShareTheRun) {
    const Ptr<DlgContext> run = NewRun(eDlgMode_Text);
    const int32_t firstID = run->GetID();
    EXPECT_EQ(NewRun()->GetID(), firstID + 1);
    run->mbVisitorsNotified = true;
    run->AddVisitor(Ptr<DlgContextVisitor>(new DlgContextVisitor));
    const Ptr<DlgContext> derived(new DlgContext(run, Handle<Dlg>()));
    EXPECT_EQ(derived->GetID(), firstID);
    EXPECT_EQ(derived->GetMode(), eDlgMode_Text);
    EXPECT_EQ(derived->GetStateProps(), &mState);
    EXPECT_EQ(derived->GetRuntimeProps(), run->GetRuntimeProps());
    EXPECT_EQ(derived->GetCommandList(), run->GetCommandList());
    EXPECT_EQ(derived->GetDlg(), mhDlg);
    EXPECT_EQ(derived->GetVisitors().size(), 1u);
    EXPECT_FALSE(derived->mbVisitorsNotified);

    derived->AddPostExitScriptCall(String("A()"));
    run->AddPostExitScriptCall(String("B()"));
    DCArray<String> calls;
    run->GetPostExitScriptCalls(calls);
    ASSERT_EQ(calls.GetSize(), 2);
    EXPECT_EQ(calls[0], String("A()"));
    EXPECT_EQ(calls[1], String("B()"));
    EXPECT_EQ(derived->GetIdleOwnerName(), Symbol(String("DlgContext" + std::to_string(firstID))));

    derived->IncrementExecutionCount(DlgObjID("n"));
    run->IncrementExecutionCount(DlgObjID("n"));
    EXPECT_EQ(run->GetExecutionCount(DlgObjID("n")), 2);
    const auto* const counts =
        mState.GetKeyValuePtr<DlgExecutionCountMap>(Symbol("id_execution_count_map"), false);
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(counts->at(DlgObjID("n")), 2);

    // A run given no state set uses "all_dlg_state.prop".
    const Ptr<DlgContext> persistent(new DlgContext(mhDlg, eDlgMode_Run, &mIDs, nullptr));
    EXPECT_EQ(persistent->GetStateProps(), gDlgServiceSlots.GetDlgStateProps().GetObject());
    EXPECT_NE(persistent->GetStateProps(), nullptr);
}

} // namespace
